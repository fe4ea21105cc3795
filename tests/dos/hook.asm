; Test helper for the DOS cases, a resident COM program. "HOOK" stays resident and
;   - hooks int 2Eh, which DOSBox leaves empty: logs the counted command line it gets and runs
;     it through Z:\COMMAND.COM /C, as a command interpreter would;
;   - hooks int 21h: logs every set-date-and-time (5701h) and set-attributes (4301h) call,
;     which DOSBox accepts and ignores, and every make-directory call (39h), whose names
;     DOSBox refuses for most bytes above 7Fh, so that the cases can see what a program asked for.
; "HOOK D" writes the log of the resident copy to HOOK.LOG. Log lines:
;   C <command text>     T <time word> <date word>     A <attribute word> <name>     M <name>
; Entry state: a COM file, CS = DS = ES = SS = PSP.

        cpu     8086
        org     100h

LOG_SIZE        equ 2048
MAGIC           equ 0FEEDh          ; AX of the int 21h call that finds the resident copy

start:  jmp     main

old21:  dd      0
logEnd: dw      logBuffer
savedSs:        dw 0
savedSp:        dw 0
comspec:        db "Z:\COMMAND.COM", 0
execBlock:      dw 0                ; the environment of the caller
                dw tail, 0          ; command tail, its segment set at install
                dw 5Ch, 0, 6Ch, 0
tail:           db 0, " /C "
tailText:       times 128 db 0

; logChar: AL to the log, when there is room. DS = our segment.
logChar:
        push    di
        mov     di, [cs:logEnd]
        cmp     di, logBuffer + LOG_SIZE
        jae     .full
        mov     [cs:di], al
        inc     word [cs:logEnd]
.full:  pop     di
        ret

; logHex: AX as four hex digits and a blank.
logHex: push    cx
        mov     cx, 4
.digit: push    cx
        mov     cl, 4
        rol     ax, cl
        pop     cx
        push    ax
        and     al, 0Fh
        add     al, '0'
        cmp     al, '9'
        jbe     .put
        add     al, 7
.put:   call    logChar
        pop     ax
        loop    .digit
        push    ax
        mov     al, ' '
        call    logChar
        pop     ax
        pop     cx
        ret

logEol: mov     al, 13
        call    logChar
        mov     al, 10
        jmp     logChar

int21:  cmp     ax, MAGIC
        jne     .time
        push    cs
        pop     es
        iret
.time:  cmp     ax, 5701h
        jne     .attr
        push    ax
        mov     al, 'T'
        call    logChar
        mov     al, ' '
        call    logChar
        mov     ax, cx
        call    logHex
        mov     ax, dx
        call    logHex
        call    logEol
        pop     ax
        jmp     far [cs:old21]
.attr:  cmp     ax, 4301h
        jne     .mkdir
        push    ax
        push    si
        mov     al, 'A'
        call    logChar
        mov     al, ' '
        call    logChar
        mov     ax, cx
        call    logHex
        jmp     .path
.mkdir: cmp     ah, 39h
        jne     .pass
        push    ax
        push    si
        mov     al, 'M'
        call    logChar
        mov     al, ' '
        call    logChar
.path:  mov     si, dx
.name:  mov     al, [si]
        or      al, al
        jz      .named
        call    logChar
        inc     si
        jmp     .name
.named: call    logEol
        pop     si
        pop     ax
.pass:  jmp     far [cs:old21]

; int 2Eh: DS:SI = count byte, text, CR. Everything but CS:IP may be changed.
int2E:  cld
        push    cs
        pop     es
        mov     al, 'C'
        call    logChar
        mov     al, ' '
        call    logChar
        lodsb
        mov     cl, al
        xor     ch, ch
        cmp     cx, 120
        jbe     .fits
        mov     cx, 120
.fits:  mov     di, tailText
        mov     bl, cl
        add     bl, 4
        mov     [es:tail], bl
.copy:  jcxz    .copied
        lodsb
        stosb
        call    logChar
        dec     cx
        jmp     .copy
.copied:
        mov     al, 13
        stosb
        call    logEol
        push    cs
        pop     ds
        mov     [savedSs], ss
        mov     [savedSp], sp
        mov     [execBlock+4], cs
        mov     [execBlock+8], cs
        mov     [execBlock+12], cs
        mov     bx, execBlock
        mov     dx, comspec
        mov     ax, 4B00h
        int     21h
        cli
        mov     ss, [cs:savedSs]
        mov     sp, [cs:savedSp]
        sti
        iret

logBuffer:      times LOG_SIZE db 0
residentEnd:

main:   mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        and     al, 0DFh
        cmp     al, 'D'
        je      dump
        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21+2], es
        mov     dx, int21
        mov     ax, 2521h
        int     21h
        mov     dx, int2E
        mov     ax, 252Eh
        int     21h
        mov     dx, (residentEnd - start + 100h + 15) / 16
        mov     ax, 3100h
        int     21h

dump:   mov     ax, MAGIC
        int     21h                 ; ES = the resident copy
        mov     dx, logName
        xor     cx, cx
        mov     ah, 3Ch
        int     21h
        jc      .done
        mov     bx, ax
        mov     cx, [es:logEnd]
        sub     cx, logBuffer
        push    ds
        push    es
        pop     ds
        mov     dx, logBuffer
        mov     ah, 40h
        int     21h
        pop     ds
        mov     ah, 3Eh
        int     21h
.done:  mov     ax, 4C00h
        int     21h

logName:        db "HOOK.LOG", 0
