; A colour wave: the vertex colour is shaded by a sine wave that runs across the view, so the
; colours sweep over the object as the camera moves. Registers 0-3 world (the identity), 4-7 view,
; 8-11 projection, as the engine sets them.
vs_3_0
def c12, 0.15915494, 0.5, 6.2831853, -3.1415927 ; 1/(2 pi), 1/2, 2 pi, -pi
def c13, 2.5, 0.5, 0.25, 1.0                    ; frequency, half, quarter, one
dcl_position v0
dcl_color v1
dcl_position o0
dcl_color o1
m4x4 r0, v0, c0
m4x4 r1, r0, c4
m4x4 o0, r1, c8
; phase = view x * frequency + view y, brought into -pi..pi for sincos
mul r2.x, r1.x, c13.x
add r2.x, r2.x, r1.y
mad r2.x, r2.x, c12.x, c12.y
frc r2.x, r2.x
mad r2.x, r2.x, c12.z, c12.w
sincos r3.xy, r2.x
; colour = vertex colour * (0.5 + 0.5 cos, 0.5 + 0.5 sin, 1 - the red part / 2)
mad r3.xy, r3.xy, c13.y, c13.y
mad r3.z, r3.x, -c13.y, c13.w
mov r3.w, c13.w
mul o1, v1, r3
