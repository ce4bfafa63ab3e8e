vs_2_0
dcl_position v0
defi i0, 3, 0, 1, 0
mov r0, v0
loop aL, i0
add r0, r0, c0
endloop
mov oPos, r0
