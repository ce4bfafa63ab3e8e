vs_1_1
; passes the colour on through the camera transforms
dcl_position v0
dcl_color v1
m4x4 r0, v0, c0
m4x4 r1, r0, c4
m4x4 oPos, r1, c8
mov oD0, v1
