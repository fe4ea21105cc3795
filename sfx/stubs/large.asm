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
INBUF_SIZE      equ 16384
STACK_SIZE      equ 512

; What decode.inc needs to know: messages and tables are in DS already.
%define CODE_SEG
%define IN_CODE(a) a
%define OUT_NAME [V(outPath)]
%define PROGRESS_MARK '.'
%macro AFTER_BLOCK 0
%endmacro
%macro PRINT 1
        mov     si, %1
        call    puts
%endmacro
%macro FAIL 1
        mov     si, %1
        jmp     failExit
%endmacro
%macro READ_REST 0                  ; the rest of a header in one read
        mov     dx, di
        call    readFile
%endmacro
%include "member.inc"

        section .text
start:  jmp     near entry
echo    equ     start + 2           ; answer letter, then a blank and a NUL
        db      ' ', 0
banner: db      "Zorva's SFX 1.14L", 13, 10, 10, 0
msgQuestion:    db "[Y/N] ", 0      ; these fill the room in front of the fixed name field
msgSkipped:     db "Skipped", 0
keyVerdict:     db 0                ; 13 while the typed word equals the stored key word
msgRename:      db "Rename to "
ownNameField:   times 12 db ' '     ; the builder writes the file's own name here
        db      0
%if ownNameField - start != 34h
%error "the builder writes the own name at image offset 34h"
%endif
msgOverwrite:   db "Overwrite ", 0
msgBroken:      db "Broken file ", 0
msgHeader:      db "Header", 0
msgWrite:       db "Write", 0
msgCrcError:    db "CRC"
msgError:       db " Error"
msgCrLf:        db 13, 10, 0
batchCommand:   db 8, "AUTO-ZRV.BAT"    ; its "." becomes a CR once the file is extracted
BATCH_DOT       equ batchCommand + 9
codesOfLength:  db 0, 0, 1, 3, 8, 12, 24, 16    ; its first 0 also ends the name above
optX:           db 0
optA:           db 0                ; right behind optX: parseTail sets them through one pointer

entry:  cld
        mov     bp, VARS
        PRINT   banner
        mov     word [V(destEnd)], destinationPath
        call    parseTail
        call    openSelf
        mov     [V(arcHandle)], ax
        xchg    bx, ax
        mov     ax, 4200h           ; the key word stands right behind the load image
        xor     cx, cx
        mov     dx, 32 + IMAGE_LEN
        int     21h
        jnc     .keyword
        mov     si, msgBroken
        jmp     errorExit
.keyword:                           ; compared with the typed word as it is read
        mov     si, typedWord
.keyByte:
        call    readByte
        cmp     al, [si]
        je      .same
        mov     [keyVerdict], ah    ; AH = 0 after a read
.same:  inc     si
        or      al, al
        jnz     .keyByte

nextMember:
        READ_HEADER readByte, theEnd
        mov     si, HDR + 22
        mov     [V(outPath)], si
        cmp     word [V(HDR)+21], '!' << 8 | 1
        je      .screen
        mov     di, batchCommand + 1    ; the name and its NUL against AUTO-ZRV.BAT
        mov     cx, 13
        repe    cmpsb
        jne     .named
        mov     al, [keyVerdict]    ; a CR, so that the batch file runs at the end, or 0
        mov     [BATCH_DOT], al
        call    showPath            ; into the current directory, no question
        jmp     create
.screen:
        mov     ax, 1               ; "!": the text goes to the screen
        jmp     extract
.named: call    outputName
        jnc     outputReady
        call    showPath            ; an unsafe or overlong name: left out
        PRINT   msgSkipped
        jmp     skipMember

; The ends of the program stand here, in the member loop's middle, within reach of its jumps.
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

; theEnd: the batch file runs when it was extracted and the last plain word typed equals the
; stored key word exactly (both recorded in its "." by then).
theEnd: cmp     byte [BATCH_DOT], 13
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

outputReady:
        mov     word [V(outPath)], destinationPath
        call    showPath
        mov     dx, destinationPath
        mov     ax, 4300h
        int     21h
        jc      .dirs
        PRINT   msgOverwrite
        call    ask
        je      skipMember
        jmp     create
.dirs:  call    makeDirectories
create: mov     dx, [V(outPath)]
        mov     cx, 20h
        mov     ah, 3Ch
        int     21h
        jc      writeError

extract:
        mov     [V(outHandle)], ax
        mov     word [V(inPos)], INBUF + INBUF_SIZE
        call    extractData
        FINISH_OUTPUT .attributes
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
        PRINT   msgCrLf
        jmp     nextMember

; showPath: the output path and a blank.
showPath:
        mov     si, [V(outPath)]
; putsBlank: the text at SI and a blank.
putsBlank:
        call    puts
        mov     dl, ' '
        mov     ah, 2
        int     21h
        ret

; puts: the NUL-terminated text at SI, one character at a time.
puts:   lodsb
        or      al, al
        jz      .done
        mov     dl, al
        mov     ah, 2
        int     21h
        jmp     puts
.done:  ret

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

; nextSep: SI past the next backslash or "/" of the text at SI, passing over the second bytes
; of two-byte characters; ZF set when there was one, clear at the NUL.
nextSep:
        lodsb
        or      al, al
        jz      .end
        call    isLead
        jz      .one
        cmp     byte [si], 0        ; a second byte, unless the text ends there
        je      nextSep
        inc     si
        jmp     nextSep
.one:   call    isSep
        jne     nextSep
        ret
.end:   inc     ax                  ; AL = 1: ZF clear
        ret

; copyWord: the word at SI (up to a blank, tab or CR) to DI, NUL-terminated, a two-byte
; character copied whole. DI ends at the NUL; AH = the last character that is not the second
; byte of a two-byte one, unchanged for an empty word.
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
        jmp     .byte
.back:  dec     si
        mov     byte [di], 0
        ret

; parseTail: options x, a, e and the last plain word from the command tail at 81h, which a
; CR at 100h ends whatever it holds.
parseTail:
        mov     ax, 3700h
        int     21h                 ; DL = the switch character, for the whole parse
        mov     byte [100h], 13     ; the entry jump has done its work
        mov     si, 81h
.word:  lodsb
        cmp     al, 13
        je      .done
        call    isEnd
        je      .word
        cmp     al, '-'
        je      .option
        cmp     al, dl
        je      .option
        dec     si                  ; a plain word: the last one counts
        mov     di, typedWord
        call    copyWord
        mov     byte [keyVerdict], 13   ; until the stored key word differs
        jmp     .word
.option:
        lodsb
        mov     di, optX
        cmp     al, 'x'
        je      .set
        inc     di
        cmp     al, 'a'
        je      .set
        cmp     al, 'e'
        je      .destination
        call    isEnd
        jne     .option             ; other letters are ignored
        dec     si
        jmp     .word
.set:   stosb
        jmp     .option
.done:  ret
.destination:                       ; the rest of the word, ending in a backslash
        mov     di, destinationPath
        mov     ah, '\'             ; an empty one stays empty
        call    copyWord
        mov     al, ah
        call    isSep
        je      .empty
        mov     al, '\'
        stosb
.empty: mov     [V(destEnd)], di
        jmp     .word

; openSelf: AX = a handle of the stub's own file, opened for reading; ends the program with
; "Rename to" and the built-in name when it cannot be found.
openSelf:
        mov     ah, 30h
        int     21h
        cmp     al, 3
        jb      .dos2
        mov     ds, [2Ch]           ; DOS 3+: the program's path behind the environment
        xor     si, si
.string:
        lodsw                       ; to the two NULs that end the last string and the strings
        dec     si
        or      ax, ax
        jnz     .string
        cmp     word [si+1], 1
        jne     .builtIn
        lea     dx, [si+3]
        jmp     .try
.dos2:  mov     ax, [2]             ; DOS 2: the name the loader left below our memory's end
        sub     ax, 38h
        mov     ds, ax
        mov     dx, 9
.try:   call    openRead
        jnc     .found
.builtIn:
        mov     dx, ownNameField
        call    openRead
        jnc     .found
        mov     si, msgRename
        call    puts
        mov     si, msgCrLf
        jmp     failExit
.found: ret

; openRead: opens DS:DX for reading, then DS = CS again; CF and AX as DOS leaves them.
openRead:
        mov     ax, 3D00h
        int     21h
        push    cs
        pop     ds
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
.last:  call    nextSep
        jnz     .cut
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
        jne     .copy
        inc     si
.drop:  inc     si
        jmp     .relative
.copy:  mov     di, [V(destEnd)]
.move:  cmp     di, destinationPath + PATH_MAX - 1
        jae     .bad
        lodsb
        cmp     al, ':'
        je      .bad
        cmp     word [si-1], '..'   ; DOS names hold no "..": only a parent does
        je      .bad
        stosb
        or      al, al              ; clears CF
        jnz     .move
        ret
.bad:   stc
        ret

; makeDirectories: each directory of the output path in destinationPath; "/" becomes a
; backslash. Two-byte characters pair from the path's first byte. Failures (a leading
; separator or drive prefix names none) are left to the file's creation.
makeDirectories:
        mov     si, destinationPath
.next:  call    nextSep
        jnz     .done
        mov     byte [si-1], 0
        mov     dx, destinationPath
        mov     ah, 39h
        int     21h
        mov     byte [si-1], '\'
        jmp     .next
.done:  ret

; readByte: AL = the next byte of the own file, 0 at its end; AH = 0. Keeps SI and DI.
readByte:
        mov     byte [V(oneByte)], 0
        mov     cx, 1
        mov     dx, oneByte
        call    readFile
        mov     al, [V(oneByte)]    ; AH holds the high byte of a count or code below 256
        ret

; readPart: reads the smaller of CX and the 32-bit count at DI bytes of the own file to DX,
; and takes them off the count. CX = the bytes asked for, AX = the bytes that came (a DOS error
; code, small too, when the read fails).
readPart:
        cmp     word [di+2], 0
        jne     .read
        cmp     [di], cx
        jae     .read
        mov     cx, [di]
.read:  sub     [di], cx
        sbb     word [di+2], 0
; readFile: CX bytes of the own file to DX.
readFile:
        mov     bx, [V(arcHandle)]
        mov     ah, 3Fh
        int     21h
        ret

; getWord: AX = the next two packed bytes, the first in AH, from inputBuffer; a used-up buffer
; is refilled with the next chunk of the member's packed data, never more. The decoder takes
; its bytes in pairs, so a pair never straddles the buffer's end, and only the last pair of a
; stream of odd length reaches one byte beyond what was read. A chunk that did not fill the
; buffer was the member's last (or the file ended in it): once it is used up, so is the member.
getWord:
        push    si
        mov     si, [V(inPos)]
        cmp     si, INBUF + INBUF_SIZE
        jne     .check
        push    bx
        push    cx
        push    dx
        mov     cx, INBUF_SIZE
        mov     di, leftLo
        mov     dx, INBUF
        call    readPart
        add     ax, dx              ; behind the bytes that came
        mov     [V(inEnd)], ax
        mov     si, dx
        pop     dx
        pop     cx
        pop     bx
.check: cmp     si, [V(inEnd)]
        jae     packedSpent
        lodsw
        mov     [V(inPos)], si
        pop     si
        xchg    al, ah
        ret

; storedCopy: the original size from the own file through the window to the output, as far as
; the file holds it.
storedCopy:
        mov     cx, 4096
        mov     di, remLo
        mov     dx, WINDOW
        call    readPart
        xchg    ax, cx              ; the bytes that came
        jcxz    .done
        call    writeBlock
        jmp     storedCopy
.done:  ret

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
inEnd:          resw 1              ; behind the bytes the last chunk brought
arcHandle:      resw 1
outHandle:      resw 1
storedCrc:      resw 1
runCrc:         resw 1
bitBuf:         resw 1
rpos:           resw 1
destEnd:        resw 1              ; where the member's name goes in destinationPath
outPath:        resw 1              ; the name the current member is written under
crcLen:         resb 1
oneByte:        resb 1
HDR:            resb HDR_MAX + 4
; The header's own size fields are counted down as the member is read and produced.
leftLo          equ HDR + 7         ; packed bytes of the member not yet read
remLo           equ HDR + 11        ; bytes still to produce
remHi           equ HDR + 13
FREQ:           resw 628
PRNT:           resw 941
SON:            resw 627
WINDOW:         resb 4096
INBUF:          resb INBUF_SIZE
typedWord:      resb 128
destinationPath:
                resb PATH_MAX
                resb STACK_SIZE
stackTop:
WORK_PARAS      equ (stackTop - workStart + 15) / 16
STACK_TOP       equ (100h + IMAGE_LEN + 15) / 16 * 16 + (stackTop - workStart)
MELT_SP         equ STACK_TOP - 2       ; the member loop runs at the stack's top

        section .text
; Not part of the image: what the builder needs to know, cut off by the build.
        dw      IMAGE_LEN, WORK_PARAS, STACK_TOP, HDR_MAX, 'ZL'
