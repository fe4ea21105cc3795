; The small extractor stub: extracts the members that lie in memory right behind it into the
; current directory, "-zv0-" and "-zv1-", with CRC test, time stamps and the "!" screen text.
;
; Entry state: a COM file, or an EXE whose header starts it exactly like one: CS = DS = ES =
; SS = the PSP segment, IP = 100h. The whole file, stub and members, is in memory from
; PSP:0100h on. The word at image offset 2 (imageParagraphs, set by the builder) counts the
; paragraphs from the PSP to the end of the loaded file; the work area begins there, in a
; segment of its own, and DS = ES = SS = that segment from the memory test on, with the stack
; at the work area's end (until then it lives in the PSP below 100h, since a COM file's own
; stack would stand on the members). Messages stay in CS.

        cpu     8086
        org     100h

%define V(name) bp + (name - VARS)  ; a variable of the work area's block at VARS, BP = VARS

HDR_MAX         equ 34              ; the largest header size byte taken: an 8.3 name and its CRC

; What decode.inc needs to know: messages and tables are in CS, the work area in DS.
%define CODE_SEG cs
%define IN_CODE(a) cs:a
%define OUT_NAME HDR + 22
%define PROGRESS_MARK 0B0h
%macro AFTER_BLOCK 0
        call    normalise
%endmacro
%macro PRINT 1
        mov     dx, %1
        call    print
%endmacro
%macro FAIL 1
        mov     dx, %1
        jmp     failExit
%endmacro
%macro READ_REST 0
        push    cx
%%copy: call    getByte
        stosb
        loop    %%copy
        pop     cx
%endmacro
%include "member.inc"

; The work area, offsets in its own segment: the variables first, reached through BP = 0,
; then the tables and the window, then the stack.
        absolute 0
VARS:
archOff:        resw 1              ; archivePointer: offset (below 16 after normalising) ...
archSeg:        resw 1              ; ... and segment of the next unread member byte
outHandle:      resw 1
storedCrc:      resw 1
runCrc:         resw 1
bitBuf:         resw 1
rpos:           resw 1              ; window write position
crcLen:         resb 1              ; header bytes behind the name: 2 when there is a CRC field
                resb 1
HDR:            resb HDR_MAX + 4    ; size, checksum, header bytes, and room for the name's NUL
leftLo          equ HDR + 7         ; the header's packed size, once the decoder starts the
leftHi          equ HDR + 9         ; packed bytes + 1 that it has not taken yet
remLo           equ HDR + 11        ; the header's original size, counted down as it is produced
remHi           equ HDR + 13
FREQ:           resw 628
PRNT:           resw 941
SON:            resw 627
WINDOW:         resb 4096
                resb 256            ; the stack
stackTop:
WORK_PARAS      equ (stackTop + 15) / 16
MELT_SP         equ stackTop - 2    ; the member loop runs at the stack's top

        section .text
start:  jmp     short entry
imageParagraphs:
        dw      (IMAGE_LEN + 256 + 15) / 16 ; the value for an empty member section
echo    equ     imageParagraphs + 1 ; answer letter, then the blank below
        db      ' ', '$'
banner: db      "Zorva's SFX 1.14S", 13, 10, 10, '$'
codesOfLength:  db 0, 0, 1, 3, 8, 12, 24, 16    ; position codes of each length, 1 to 8 bits
msgOverwrite:   db "Overwrite $"
msgQuestion:    db "[Y/N] $"
msgMemory:      db "Memory$"
msgHeader:      db "Header$"
msgWrite:       db "Write$"
msgCrcError:    db "CRC"
msgError:       db " Error"
msgCrLf:        db 13, 10, '$'

entry:  mov     sp, 100h
        mov     dx, banner
        call    print
        mov     ax, cs
        add     ax, [imageParagraphs]
        mov     bx, ax
        add     bx, WORK_PARAS
        jc      .memory
        cmp     bx, [2]             ; the first paragraph beyond our memory block
        jbe     .room
.memory:
        mov     dx, msgMemory
        jmp     errorExit
.room:  mov     ds, ax
        mov     es, ax
        cli
        mov     ss, ax
        mov     sp, stackTop
        sti
        xor     bp, bp              ; VARS
        cld
        mov     word [V(archOff)], 100h + IMAGE_LEN
        mov     [V(archSeg)], cs

nextMember:
        call    normalise
        READ_HEADER getByte, exitOk ; the end marker: exit code 0
        cmp     word [V(HDR)+21], '!' << 8 | 1
        jne     .file
        mov     word [V(outHandle)], 1  ; "!": the text goes to the screen
        jmp     extract
.file:  call    checkName
        jc      headerError
        mov     cl, [V(HDR)+21]
        xor     ch, ch
        mov     dx, HDR + 22
        mov     bx, 1
        mov     ah, 40h
        int     21h
        mov     dl, ' '
        mov     ah, 2
        int     21h
        mov     dx, HDR + 22
        mov     ax, 4300h
        int     21h
        jc      .create
        mov     dx, msgOverwrite
        call    print
        call    ask
        jne     .create
        mov     ax, [V(HDR)+7]         ; skip the packed data
        mov     dx, [V(HDR)+9]
        call    advance
        jmp     endLine
.create:
        mov     dx, HDR + 22
        mov     cx, 20h
        mov     ah, 3Ch
        int     21h
        jc      writeError
        mov     [V(outHandle)], ax

extract:
        add     word [V(leftLo)], 1 ; so that the pair holding the last packed byte is the last
        adc     word [V(leftHi)], 0
        call    extractData
        cmp     byte [V(bitBuf)], 0 ; the marker bit in the low byte: 8 or more bits unused
        je      .normal
        add     word [V(archOff)], 15   ; one byte back, through the paragraph below
        dec     word [V(archSeg)]
.normal:
        call    normalise
        FINISH_OUTPUT endLine

endLine:
        mov     dx, msgCrLf
        call    print
        jmp     nextMember

headerError:
        mov     dx, msgHeader
        jmp     errorExit
writeError:
        mov     dx, msgWrite
; errorExit: the message at DX, " Error", a line end, exit code 1.
errorExit:
        call    print
        mov     dx, msgError
failExit:
        call    print
        mov     al, 1
        jmp     exit
exitOk: xor     al, al
exit:   mov     ah, 4Ch
        int     21h

; checkName: CF set when the NUL-terminated name at HDR+22 holds a separator or a drive
; colon: a name in a small-stub file is a bare file name, and nothing may reach elsewhere.
checkName:
        mov     si, HDR + 22
.next:  lodsb
        or      al, al
        jz      .ok
        cmp     al, '\'
        je      .bad
        cmp     al, '/'
        je      .bad
        cmp     al, ':'
        jne     .next
.bad:   stc
        ret
.ok:    clc
        ret

; print: the "$"-terminated message at CS:DX.
print:  push    ds
        push    cs
        pop     ds
        mov     ah, 9
        int     21h
        pop     ds
        ret

; getByte: AL = the member byte at archivePointer, which advances by one; AH = 0.
getByte:
        call    takeWord
        mov     al, ah
        mov     ah, 0
        dec     word [V(archOff)]
        ret

; getWord: the decoder's next two packed bytes through takeWord, while the member has any.
getWord:
        sub     word [V(leftLo)], 2
        sbb     word [V(leftHi)], 0
        jc      packedSpent
; takeWord: AX = the two member bytes at archivePointer, the first in AH; it advances by two.
takeWord:
        push    si
        push    ds
        lds     si, [V(archOff)]    ; through SS, which stays the work segment
        lodsw
        pop     ds
        pop     si
        add     word [V(archOff)], 2
        xchg    al, ah
        ret

; normalise: archivePointer with an offset below 16.
normalise:
        push    cx
        mov     ax, [V(archOff)]
        mov     cl, 4
        shr     ax, cl
        add     [V(archSeg)], ax
        and     word [V(archOff)], 15
        pop     cx
        ret

; advance: archivePointer forward by DX:AX bytes.
advance:
        mov     bx, ax
        and     bx, 15
        add     [V(archOff)], bx
        mov     cx, 4
.para:  shr     dx, 1               ; DX:AX / 16 paragraphs
        rcr     ax, 1
        loop    .para
        add     [V(archSeg)], ax
        jmp     normalise

; storedCopy: the original size from memory through the window to the output, no further
; than the file: it ends where the work area begins.
storedCopy:
        mov     ax, ds
        cmp     [V(archSeg)], ax
        jae     .done
        mov     cx, 4096
        cmp     word [V(remHi)], 0
        jne     .block
        cmp     [V(remLo)], cx
        jae     .block
        mov     cx, [V(remLo)]
        jcxz    .done
.block: push    cx
        push    ds
        mov     di, WINDOW
        lds     si, [V(archOff)]
        rep     movsb
        pop     ds
        pop     cx
        add     [V(archOff)], cx
        sub     [V(remLo)], cx
        sbb     word [V(remHi)], 0
        call    writeBlock
        jmp     storedCopy
.done:  ret

%include "decode.inc"

imageEnd:
IMAGE_LEN       equ imageEnd - start

; Not part of the image: what the builder needs to know, cut off by the build.
        dw      IMAGE_LEN, WORK_PARAS, 100h, HDR_MAX, 'ZS'
