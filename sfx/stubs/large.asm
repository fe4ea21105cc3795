; The large extractor stub: reads the key word and the members from its own file behind the
; loaded image and extracts them, with directories (option x), a destination (option e),
; attributes (option a), the "!" screen text and the key-word batch file AUTO-ZRV.BAT.
;
; Entry state: an EXE whose header starts it like a COM file: CS = DS = ES = SS = the PSP
; segment, IP = 100h; only the header's load image, this stub, is in memory. The header puts
; SP at the top of the stack area at the end of the work area, so the stack never touches the
; command tail in the PSP. Everything, PSP, image, work area and stack, lies in this one
; segment; the header's minimum allocation covers it.

        cpu     8086
        org     100h

%define V(name) bp + (name - VARS)  ; a variable of the work area's block at VARS, BP = VARS

HDR_MAX         equ 148             ; the largest header size byte taken
PATH_MAX        equ 128             ; destinationPath with its NUL
KEY_MAX         equ 168             ; storedKeyword with its NUL
INBUF_SIZE      equ 16384
STACK_SIZE      equ 512

        section .text
start:  jmp     near entry
echo    equ     start + 2           ; answer letter, then a blank and a NUL
        db      ' ', 0
banner: db      "Zorva's SFX 1.14L", 13, 10, 10, 0
msgOverwrite:   db "Overwrite ", 0
        times   2Ah - ($ - $$) db 0
msgRename:      db "Rename to "
ownNameField:   times 12 db ' '     ; the builder writes the file's own name here
        db      0
groupTable:     db 1, 4, 12, 24, 48
%if ownNameField - start != 34h || groupTable - start != 41h
%error "the head of the image must keep its offsets"
%endif
msgQuestion:    db "[Y/N] ", 0
msgBroken:      db "Broken file ", 0
msgHeader:      db "Header", 0
msgWrite:       db "Write", 0
msgSkipped:     db "Skipped", 0
msgCrcError:    db "CRC"
msgError:       db " Error"
msgCrLf:        db 13, 10, 0
batchCommand:   db 8, "AUTO-ZRV.BAT"    ; its "." becomes a CR once the file is extracted
BATCH_DOT       equ batchCommand + 9
optX:           db 0
optA:           db 0

headerError:
        mov     si, msgHeader
        jmp     errorExit
writeError:
        mov     si, msgWrite
; errorExit: the message at SI, " Error", a line end; exit code 1.
errorExit:
        call    puts
        mov     si, msgError
failExit:                           ; the exit closes the own file too
        call    puts
        mov     ax, 4C01h
        int     21h

entry:  cld
        mov     bp, VARS
        mov     si, banner
        call    puts
        mov     ax, 3700h
        int     21h
        mov     [V(switchChar)], dl
        mov     di, destinationPath
        mov     [V(destEnd)], di
        mov     word [V(typedLength)], 0
        call    parseTail
        call    openSelf
        mov     [V(arcHandle)], ax
        mov     bx, ax
        mov     ax, 4200h           ; the key word stands right behind the load image
        xor     cx, cx
        mov     dx, 32 + IMAGE_LEN
        int     21h
        jnc     .keyword
        mov     si, msgBroken
        jmp     errorExit
.keyword:
        mov     di, storedKeyword
.keyByte:
        call    readByte
        cmp     di, storedKeyword + KEY_MAX - 1
        jae     .tooLong            ; read on to its NUL, keep what fits
        stosb
.tooLong:
        or      al, al
        jnz     .keyByte
        mov     byte [storedKeyword + KEY_MAX - 1], 0
        call    buildTables

nextMember:
        call    readByte
        mov     [V(HDR)], al
        or      al, al
        jnz     .header
        jmp     theEnd
.header:
        cmp     al, HDR_MAX
        ja      headerError
        cmp     al, 20
        jb      headerError
        mov     cl, al
        xor     ch, ch
        inc     cx
        mov     di, HDR + 1
.copy:  call    readByte
        stosb
        loop    .copy
        call    checkHeader
        jc      headerError
        mov     byte [V(bitCount)], 0
        mov     ax, HDR + 22
        mov     [V(outPath)], ax
        cmp     word [V(HDR)+21], '!' << 8 | 1
        jne     .batch
        mov     word [V(outHandle)], 1  ; "!": the text goes to the screen
        jmp     extract
.batch: cmp     byte [V(HDR)+21], 12    ; exactly AUTO-ZRV.BAT: into the current directory
        jne     .named
        mov     si, HDR + 22
        mov     di, batchCommand + 1
        mov     cx, 12
        repe    cmpsb
        jne     .named
        mov     si, HDR + 22
        call    putsBlank
        mov     byte [BATCH_DOT], 13
        jmp     create
.named: call    outputName
        jnc     .show
        mov     si, HDR + 22        ; an unsafe or overlong name: left out
        call    putsBlank
        mov     si, msgSkipped
        call    puts
        jmp     skipMember
.show:  mov     si, destinationPath
        mov     [V(outPath)], si
        call    putsBlank
        mov     dx, destinationPath
        mov     ax, 4300h
        int     21h
        jc      .dirs
        mov     si, msgOverwrite
        call    puts
        call    ask
        cmp     al, 'N'
        je      skipMember
        jmp     create
.dirs:  call    makeDirectories
create: mov     dx, [V(outPath)]
        mov     cx, 20h
        mov     ah, 3Ch
        int     21h
        jc      writeError
        mov     [V(outHandle)], ax

extract:
        xor     ax, ax
        mov     [V(runCrc)], ax
        mov     word [V(inPos)], INBUF + INBUF_SIZE
        mov     si, HDR + 7         ; packed and original size
        mov     di, leftLo
        movsw
        movsw
        movsw
        movsw
        cmp     byte [V(method)], 0
        jne     .frozen
        call    storedCopy
        jmp     .done
.frozen:
        call    melt
.done:  mov     bx, [V(outHandle)]
        cmp     bx, 1
        jne     .close
        call    ask
        cmp     al, 'N'
        jne     endLine
        jmp     exitOk
.close: mov     cx, [V(HDR)+15]
        mov     dx, [V(HDR)+17]
        mov     ax, 5701h
        int     21h
        mov     ah, 3Eh
        int     21h
        cmp     byte [V(crcLen)], 2
        jne     .attributes
        mov     ax, [V(runCrc)]
        cmp     ax, [V(storedCrc)]
        je      .attributes
        mov     dx, [V(outPath)]
        mov     ah, 41h
        int     21h
        mov     si, msgCrcError
        jmp     failExit
.attributes:
        cmp     byte [optA], 0
        je      endLine
        mov     dx, [V(outPath)]
        mov     cl, [V(HDR)+19]
        xor     ch, ch
        mov     ax, 4301h
        int     21h
        jmp     endLine

skipMember:                         ; over the packed data
        mov     dx, [V(HDR)+7]
        mov     cx, [V(HDR)+9]
        mov     bx, [V(arcHandle)]
        mov     ax, 4201h
        int     21h
endLine:
        mov     si, msgCrLf
        call    puts
        jmp     nextMember

; theEnd: the batch file runs when it was extracted and the last plain word typed equals the
; stored key word exactly.
theEnd: cmp     byte [BATCH_DOT], 13
        jne     exitOk
        mov     cx, [V(typedLength)]
        jcxz    exitOk
        inc     cx
        mov     si, typedWord
        mov     di, storedKeyword
        repe    cmpsb
        jne     exitOk
        mov     sp, 100h            ; the work area is given back: the stack into the PSP
        mov     bx, KEEP_PARAS
        mov     ah, 4Ah
        int     21h
        mov     si, batchCommand
        int     2Eh                 ; keeps nothing but CS:IP
        mov     ax, cs
        cli
        mov     ss, ax
        mov     sp, 100h
        sti
exitOk: mov     ax, 4C00h
        int     21h

; puts: the NUL-terminated text at SI, one character at a time.
puts:   lodsb
        or      al, al
        jz      .done
        mov     dl, al
        mov     ah, 2
        int     21h
        jmp     puts
.done:  ret

; putsBlank: the text at SI and a blank.
putsBlank:
        call    puts
        mov     dl, ' '
        mov     ah, 2
        int     21h
        ret

; ask: "[Y/N] ", keys until Y or N (either case), the echo; AL = "Y" or "N".
ask:    mov     si, msgQuestion
        call    puts
.key:   mov     ah, 8
        int     21h
        and     al, 0DFh
        cmp     al, 'Y'
        je      .echo
        cmp     al, 'N'
        jne     .key
.echo:  mov     [echo], al
        push    ax
        mov     si, echo
        call    puts
        pop     ax
        ret

; isLead: ZF clear when AL begins a two-byte character (80h-9Fh, E0h-FFh).
isLead: cmp     al, 80h
        jb      .no
        cmp     al, 0A0h
        jb      .yes
        cmp     al, 0E0h
        jb      .no
.yes:   or      al, al              ; AL >= 80h: not zero
        ret
.no:    cmp     al, al
        ret

; isSep: ZF set when AL is a backslash or "/".
isSep:  cmp     al, '\'
        je      .done
        cmp     al, '/'
.done:  ret

; isEnd: ZF set when AL ends a word: a blank, a tab or the CR that ends the tail.
isEnd:  cmp     al, ' '
        je      .done
        cmp     al, 9
        je      .done
        cmp     al, 13
.done:  ret

; copyWord: the word at SI (up to a blank, tab or CR) to DI, NUL-terminated, a two-byte
; character copied whole. DI ends at the NUL; AH = the last character that is not the second
; byte of a two-byte one.
copyWord:
.byte:  lodsb
        call    isEnd
        je      .back
        stosb
        mov     ah, al
        call    isLead
        jz      .byte
        cmp     byte [si], 13       ; a second byte, unless the tail ends there
        je      .byte
        movsb
        mov     ah, 0FFh
        jmp     .byte
.back:  dec     si
        mov     byte [di], 0
        ret

; parseTail: options x, a, e and the last plain word from the command tail at 81h, which a
; CR at 100h ends whatever it holds.
parseTail:
        mov     byte [100h], 13     ; the entry jump has done its work
        mov     si, 81h
.word:  lodsb
        cmp     al, 13
        je      .done
        call    isEnd
        je      .word
        cmp     al, '-'
        je      .option
        cmp     al, [V(switchChar)]
        je      .option
        dec     si                  ; a plain word: the last one counts
        mov     di, typedWord
        call    copyWord
        sub     di, typedWord
        mov     [V(typedLength)], di
        jmp     .word
.option:
        lodsb
        cmp     al, 'x'
        jne     .notX
        mov     [optX], al
        jmp     .option
.notX:  cmp     al, 'a'
        jne     .notA
        mov     [optA], al
        jmp     .option
.notA:  cmp     al, 'e'
        je      .destination
        call    isEnd
        jne     .option             ; other letters are ignored
        dec     si
        jmp     .word
.done:  ret
.destination:                       ; the rest of the word, ending in a backslash
        mov     di, destinationPath
        call    copyWord
        cmp     di, destinationPath
        je      .empty
        cmp     ah, '\'
        je      .empty
        cmp     ah, '/'
        je      .empty
        mov     ax, '\'
        stosw
        dec     di
.empty: mov     [V(destEnd)], di
        jmp     .word

; openSelf: AX = a handle of the stub's own file, opened for reading; ends the program with
; "Rename to" and the built-in name when it cannot be found.
openSelf:
        mov     ah, 30h
        int     21h
        cmp     al, 3
        jb      .dos2
        mov     es, [2Ch]           ; DOS 3+: the program's path behind the environment
        xor     di, di
        xor     ax, ax
        mov     cx, 8000h
.string:
        repne   scasb               ; to the end of a string
        scasb                       ; and an empty one ends the strings
        jne     .string
        cmp     word [es:di], 1
        jne     .builtIn
        lea     dx, [di+2]
        push    ds
        push    es
        pop     ds
        mov     ax, 3D00h
        int     21h
        pop     ds
        jmp     .tried
.dos2:  mov     ax, [2]             ; DOS 2: the name the loader left below our memory's end
        sub     ax, 38h
        push    ds
        mov     ds, ax
        mov     dx, 9
        mov     ax, 3D00h
        int     21h
        pop     ds
.tried: jnc     .found
.builtIn:
        mov     dx, ownNameField
        mov     ax, 3D00h
        int     21h
        jnc     .found
        mov     si, msgRename
        call    puts
        mov     si, msgCrLf
        jmp     failExit
.found: push    cs
        pop     es
        ret

; outputName: the member's output path in destinationPath: without option x only the part
; behind the last separator; drive prefixes and leading separators dropped. CF set for a
; name that could reach outside the destination (a "..", byte by byte as DOS splits names,
; or a colon), for an empty one, and for one that does not fit.
outputName:
        mov     si, HDR + 22
        cmp     byte [optX], 0
        jne     .relative
        mov     bx, si
.last:  lodsb
        or      al, al
        jz      .cut
        call    isLead
        jz      .separator
        cmp     byte [si], 0
        je      .last
        inc     si
        jmp     .last
.separator:
        call    isSep
        jne     .last
        mov     bx, si
        jmp     .last
.cut:   mov     si, bx
.relative:
        mov     al, [si]
        call    isSep
        je      .drop
        or      al, al
        jz      .bad
        cmp     byte [si+1], ':'
        jne     .check
        inc     si
.drop:  inc     si
        jmp     .relative
.check: mov     bx, si              ; DOS names hold no "..": only a parent does
.scan:  mov     ax, [bx]
        inc     bx
        or      al, al
        jz      .copy
        cmp     al, ':'
        je      .bad
        cmp     ax, '..'
        jne     .scan
        jmp     .bad
.copy:  mov     di, [V(destEnd)]
.move:  cmp     di, destinationPath + PATH_MAX - 1
        jae     .bad
        lodsb
        stosb
        or      al, al
        jnz     .move
        clc
        ret
.bad:   stc
        ret

; makeDirectories: each directory of the output path in destinationPath, from its second
; character on; "/" becomes a backslash. Failures are left to the file's creation.
makeDirectories:
        mov     si, destinationPath + 1
.next:  lodsb
        or      al, al
        jz      .done
        call    isLead
        jz      .separator
        cmp     byte [si], 0
        je      .done
        inc     si
        jmp     .next
.separator:
        call    isSep
        jne     .next
        mov     byte [si-1], 0
        mov     dx, destinationPath
        mov     ah, 39h
        int     21h
        mov     byte [si-1], '\'
        jmp     .next
.done:  ret

; readByte: AL = the next byte of the own file, 0 at its end.
readByte:
        push    bx
        push    cx
        push    dx
        mov     byte [V(oneByte)], 0
        mov     bx, [V(arcHandle)]
        mov     cx, 1
        mov     dx, oneByte
        mov     ah, 3Fh
        int     21h
        mov     al, [V(oneByte)]
        pop     dx
        pop     cx
        pop     bx
        ret

; readPart: reads the smaller of CX and the 32-bit count at DI bytes of the own file to DX,
; and takes them off the count. CX = the bytes asked for; whether they came is not examined.
readPart:
        cmp     word [di+2], 0
        jne     .read
        cmp     [di], cx
        jae     .read
        mov     cx, [di]
.read:  sub     [di], cx
        sbb     word [di+2], 0
        mov     bx, [V(arcHandle)]
        mov     ah, 3Fh
        int     21h
        ret

; getByte: AL = the next packed byte, from inputBuffer; a used-up buffer is refilled with
; the next chunk of the member's packed data, never more.
getByte:
        push    si
        mov     si, [V(inPos)]
        cmp     si, INBUF + INBUF_SIZE
        jb      .take
        push    bx
        push    cx
        push    dx
        push    di
        mov     cx, INBUF_SIZE
        mov     di, leftLo
        mov     dx, INBUF
        call    readPart
        pop     di
        pop     dx
        pop     cx
        pop     bx
        mov     si, INBUF
.take:  lodsb
        mov     [V(inPos)], si
        pop     si
        ret

; storedCopy: the original size from the own file through the window to the output.
storedCopy:
        mov     cx, 4096
        mov     di, remLo
        mov     dx, WINDOW
        call    readPart
        jcxz    .done
        call    writeBlock
        jmp     storedCopy
.done:  ret

; writeBlock: CX bytes of the window to the output, into the CRC, one "." for a file. A
; failed or short write to a file removes the file and ends with "Write Error".
writeBlock:
        mov     bx, [V(outHandle)]
        mov     dx, WINDOW
        mov     ah, 40h
        int     21h
        jc      .failed
        cmp     bx, 1
        je      .written
        cmp     ax, cx
        jne     .failed
.written:
        call    addCrc
        cmp     word [V(outHandle)], 1
        je      .done
        mov     dl, '.'
        mov     ah, 2
        int     21h
.done:  ret
.failed:
        cmp     bx, 1
        je      .report
        mov     ah, 3Eh
        int     21h
        mov     dx, [V(outPath)]
        mov     ah, 41h
        int     21h
.report:
        jmp     writeError

%include "decode.inc"

imageEnd:
IMAGE_LEN       equ imageEnd - start
KEEP_PARAS      equ (100h + IMAGE_LEN + 15) / 16    ; PSP and image: all that runs after the shrink

; The work area, in the same segment, from the first paragraph behind the image: the
; variables first, reached through BP = VARS, then tables, buffers and the stack.
        absolute (100h + IMAGE_LEN + 15) / 16 * 16
workStart:
VARS:
inPos:          resw 1              ; next byte of INBUF; at its end the buffer is empty
leftLo:         resw 1              ; packed bytes of the member not yet read
leftHi:         resw 1
remLo:          resw 1              ; bytes still to produce, signed 32-bit
remHi:          resw 1
arcHandle:      resw 1
outHandle:      resw 1
storedCrc:      resw 1
runCrc:         resw 1
bitBuf:         resw 1
rpos:           resw 1
typedLength:    resw 1
destEnd:        resw 1              ; where the member's name goes in destinationPath
outPath:        resw 1              ; the name the current member is written under
crcLen:         resb 1
bitCount:       resb 1
method:         resb 1
oneByte:        resb 1
switchChar:     resb 1
                resb 1
HDR:            resb HDR_MAX + 4
FREQ:           resw 628
PRNT:           resw 941
SON:            resw 627
EXTRA:          resb 256
UPPER:          resb 256
WINDOW:         resb 4096
INBUF:          resb INBUF_SIZE
typedWord:      resb 128
storedKeyword:  resb KEY_MAX
destinationPath:
                resb PATH_MAX
                resb STACK_SIZE
stackTop:
WORK_PARAS      equ (stackTop - workStart + 15) / 16
STACK_TOP       equ (100h + IMAGE_LEN + 15) / 16 * 16 + (stackTop - workStart)

        section .text
; Not part of the image: what the builder needs to know, cut off by the build.
        dw      IMAGE_LEN, WORK_PARAS, STACK_TOP, 'ZL'
