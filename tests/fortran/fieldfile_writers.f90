! Reference records of the gridded-field writers: the layouts of the field
! file written by gfortran for a fixed set of fields and calls. The C++ test
! (fieldfile_test.cpp) makes the same calls and compares every file and the
! console byte for byte. Units 11..69 are the files; standard output the
! console lines.
module ffw
  implicit none
  real*8, parameter :: dphid = 0.5d0, dthed = 0.25d0
  integer :: ifhead = 1
  character(len=9) :: ch9(36)
  character(len=6) :: ch2(36), ch3(36)
contains
  subroutine tables()
    ch9 = ' '
    ch9(1:5) = (/ 'H        ', 'hp       ', 'hpo      ', 'bedtyp   ', 'h_surf   ' /)
    ch9(10:16) = (/ '|v|_0    ', '|v|_sl   ', 'U_0      ', 'U_sl     ', 'V_0      ', 'V_sl     ', 'w        ' /)
    ch9(19:22) = (/ 'precip   ', 'accum    ', 'ablat    ', 'Gb       ' /)
    ch9(28:31) = (/ 'T_0      ', 'T_b      ', 'T_b-1    ', 'GHF      ' /)
    ch2 = ch9(:)(1:6)
    ch3 = ch2
    ch9(6) = 'tymDeglac'
    ch9(7) = 'Rdotmm/yr'
    ch2(6) = 'H,hp'
    ch3(6) = 'HhpSLG'
  end subroutine

  subroutine echo9(itype)
    integer :: itype
    if (mod(itype,10) == 0 .or. itype >= 40) then
      print *, 'field type is undefined'
    else
      print *, 'field type is ', ch9(itype - itype/10)
    end if
  end subroutine

  subroutine echo6(itype, tab)
    integer :: itype
    character(len=6) :: tab(36)
    if (mod(itype,10) == 0 .or. itype >= 40) then
      print *, 'field type is undefined'
    else
      print *, 'field type is ', tab(itype - itype/10)
    end if
  end subroutine

  subroutine header(iu, title, itype, iformat, nx, ny, x1, x2, y1, y2)
    integer :: iu, itype, iformat, nx, ny
    character(len=*) :: title
    real*8 :: x1, x2, y1, y2
    write(iu,'(A)') title
    write(iu,'(2(I2,1X),E9.1)') itype, iformat, 0.0d0
    write(iu,'(2(I4,1X),4(F9.3,1X),2(F5.3,1X))') nx, ny, x1, x2, y1, y2, dphid, dthed
    write(iu,*)
  end subroutine

  subroutine outf2(t, field, title, inew, itype, iformat, ndim1, ndim2, ndim3, nx, ny, x1, x2, y1, y2, iu, k)
    integer :: inew, itype, iformat, ndim1, ndim2, ndim3, nx, ny, iu, k, i, j, ifm
    real*8 :: t, field(ndim1,ndim2,ndim3), x1, x2, y1, y2
    character(len=*) :: title
    if (inew == 1) call header(iu, title, itype, iformat, nx, ny, x1, x2, y1, y2)
    if (ifhead == 1) call echo9(itype)
    write(iu,'(2X,''time(years)= '',F14.1)') t
    ifm = iformat
    if (ifm == 0 .and. itype == 1) ifm = 9
    if (ifm == 0 .and. itype == 2) ifm = 1
    do j = ny, 1, -1
      do i = 1, nx
        select case (ifm)
        case (1); write(iu,'(F7.1)') field(i,j,k)
        case (2); write(iu,'(F6.2)') field(i,j,k)
        case (3); write(iu,'(F6.1)') field(i,j,k)
        case (4); write(iu,'(F5.2)') field(i,j,k)
        case (5); write(iu,'(F4.2)') field(i,j,k)
        case (6); write(iu,'(I2)') int(field(i,j,k))
        case (7); write(iu,'(E11.4)') field(i,j,k)
        case (8); write(iu,'(F6.4)') field(i,j,k)
        case (9); write(iu,'(I4)') int(field(i,j,k))
        case default; write(iu,*) field(i,j,k)
        end select
      end do
    end do
  end subroutine

  subroutine out2f2(t, f1, f2, title, inew, itype, iformat, ndim1, ndim2, ndim3, nx, ny, is, x1, x2, y1, y2, iu, k)
    integer :: inew, itype, iformat, ndim1, ndim2, ndim3, nx, ny, is, iu, k, i, j, ifm
    real*8 :: t, f1(ndim1,ndim2,ndim3), f2(ndim1,ndim2,ndim3), x1, x2, y1, y2
    character(len=*) :: title
    ifm = iformat
    if (ifm == 0 .and. itype == 6) ifm = 3
    if (ifm == 0 .and. itype == 7) ifm = 1
    if (inew == 1) then
      rewind(iu)
      call header(iu, title, itype, ifm, nx, ny, x1, x2, y1, y2)
    end if
    if (ifhead == 1) call echo6(itype, ch2)
    write(iu,'(2X,''time(years)= '',F14.1)') t
    do j = is + ny - 1, is, -1
      do i = is, is + nx - 1
        select case (ifm)
        case (1); write(iu,'(F7.1,1X,F7.1)') f1(i,j,k), f2(i,j,k)
        case (2); write(iu,'(F6.2)') f1(i,j,k), f2(i,j,k)
        case (3); write(iu,'(F5.0,1X,F6.0)') f1(i,j,k), f2(i,j,k)
        case (4); write(iu,'(F5.2)') f1(i,j,k), f2(i,j,k)
        case (5); write(iu,'(F4.2)') f1(i,j,k), f2(i,j,k)
        case (6); write(iu,'(I2)') int(f1(i,j,k)), int(f2(i,j,k))
        case (7); write(iu,'(E15.7)') f1(i,j,k), f2(i,j,k)
        case (8); write(iu,'(I4,1X,I5)') int(f1(i,j,k)), int(f2(i,j,k))
        case default; write(iu,*) f1(i,j,k), f2(i,j,k)
        end select
      end do
    end do
  end subroutine

  subroutine out2f2b(t, rf, nf, title, inew, itype, iformat, ndim1, ndim2, nx, ny, x1, x2, y1, y2, iu)
    integer :: inew, itype, iformat, ndim1, ndim2, nx, ny, iu, i, j, ifm, nf(ndim1,ndim2)
    real*8 :: t, rf(ndim1,ndim2), x1, x2, y1, y2
    character(len=*) :: title
    if (inew == 1) then
      rewind(iu)
      call header(iu, title, itype, iformat, nx, ny, x1, x2, y1, y2)
    end if
    call echo9(itype)
    write(iu,'(2X,''time(years)= '',F14.1)') t
    ifm = iformat
    if (ifm == 0 .and. itype == 1) ifm = 9
    if (ifm == 0 .and. itype == 2) ifm = 1
    do j = ny, 1, -1
      do i = 1, nx
        select case (ifm)
        case (1); write(iu,'(F7.1,1X,I6)') rf(i,j), nf(i,j)
        case (2); write(iu,'(F6.2,1X,I5)') rf(i,j), nf(i,j)
        case (3); write(iu,'(F6.1,1X,I4)') rf(i,j), nf(i,j)
        case (4); write(iu,'(F5.2,1X,I4)') rf(i,j), nf(i,j)
        case (5); write(iu,'(F4.2,1X,I4)') rf(i,j), nf(i,j)
        case (6); write(iu,'(I2,1X,I2)') int(rf(i,j)), nf(i,j)
        case (7); write(iu,'(E11.4,1X,I6)') rf(i,j), nf(i,j)
        case (8); write(iu,'(F6.4,1X,I5)') rf(i,j), nf(i,j)
        case (9); write(iu,'(I4,1X,I4)') int(rf(i,j)), nf(i,j)
        case default; write(iu,*) rf(i,j), nf(i,j)
        end select
      end do
    end do
  end subroutine

  subroutine out3f2(t, f1, f2, f3, title, inew, itype, iformat, ndim1, ndim2, nx, ny, is, x1, x2, y1, y2, iu)
    integer :: inew, itype, iformat, ndim1, ndim2, nx, ny, is, iu, i, j, ifm
    real*8 :: t, f1(ndim1,ndim2), f2(ndim1,ndim2), f3(ndim1,ndim2), x1, x2, y1, y2
    character(len=*) :: title
    ifm = iformat
    if (ifm == 0 .and. itype == 6) ifm = 3
    if (ifm == 0 .and. itype == 7) ifm = 1
    if (inew == 1) call header(iu, title, itype, ifm, nx, ny, x1, x2, y1, y2)
    if (ifhead == 1) call echo6(itype, ch3)
    write(iu,'(2X,''time(years)= '',F14.1)') t
    do j = is + ny - 1, is, -1
      do i = is, is + nx - 1
        if (iformat == 8) then
          write(iu,'(I4,1X,I5,1X,I3)') int(f1(i,j)), int(f2(i,j)), min(int(f3(i,j)), 999)
        else
          write(iu,*) f1(i,j), f2(i,j), f3(i,j)
        end if
      end do
    end do
  end subroutine

  subroutine outf2z(f, t, ih1, ih2, ih3, iformat, iu, inew, nip, njp)
    real*8 :: f(0:161,0:161), t
    integer :: ih1, ih2, ih3, iformat, iu, inew, nip, njp, j
    if (inew == 1 .and. ifhead == 1) then
      write(iu,'(I4,4(1X,I2))') ih1, ih2, ih3, iformat, 2
      write(iu,*)
      write(iu,'(4(F8.3,1X),2(F6.3,1X))') -10.25d0, 12.5d0, 40.125d0, 47.0d0, dphid, dthed
      write(iu,*)
      inew = 0
    end if
    write(iu,'(2X,''time(years)= '',F14.1)') t
    do j = 0, njp
      if (iformat == 1) write(iu,'(8E15.7)') f(0:nip,j)
      if (iformat == 3) write(iu,'(18F7.1)') f(0:nip,j)
    end do
  end subroutine
end module

program fieldfile_writers
  use ffw
  implicit none
  real*8 :: f(5,4,2), g(5,4,2), h(5,4), hz(0:161,0:161), q(0:161,0:161,4)
  integer :: nb(5,4), i, j, k, c, inew
  real*8, parameter :: x1 = -10.25d0, x2 = 12.5d0, y1 = 40.125d0, y2 = 47.0d0
  integer, parameter :: ftypes(10) = (/ 3, 7, 8, 13, 22, 24, 31, 33, 39, 25 /)
  integer, parameter :: btypes(11) = (/ 1, 5, 6, 9, 11, 17, 18, 21, 34, 35, 4 /)

  call tables()
  do k = 1, 2
    do j = 1, 4
      do i = 1, 5
        f(i,j,k) = (dble(i)*7.0d0 - dble(j)*13.0d0)*1.37d0 + 0.004d0*dble(i*j*k)
        g(i,j,k) = -f(i,j,k)*3.1d0 + 0.5d0
      end do
    end do
  end do
  f(1,1,1) = 123456.78d0
  f(2,2,2) = -0.7d0
  f(3,3,2) = 0.5d0
  do j = 1, 4
    do i = 1, 5
      h(i,j) = f(i,j,1)*f(i,j,1)/1000.0d0
      nb(i,j) = i*100 - j*7 - 250
    end do
  end do

  ! outf2: a header and two snapshots, format code 0 of field type 1 (I4)
  call outf2(-21000.0d0, f, 'ice thickness', 1, 1, 0, 5, 4, 2, 4, 3, x1, x2, y1, y2, 11, 1)
  call outf2(-20900.5d0, f, 'ice thickness', 0, 1, 0, 5, 4, 2, 4, 3, x1, x2, y1, y2, 11, 1)
  ! every format code, the second sheet
  do c = 1, 10
    call outf2(1234.56d0, f, 'format code', 1, ftypes(c), c, 5, 4, 2, 4, 3, x1, x2, y1, y2, 20 + c, 2)
  end do
  ! format code 0 of field type 2 (F7.1), of field type 3 (free-form); undefined types
  call outf2(0.0d0, f, 'bed', 1, 2, 0, 5, 4, 2, 4, 3, x1, x2, y1, y2, 31, 1)
  call outf2(0.0d0, f, 'hpo', 1, 3, 0, 5, 4, 2, 4, 3, x1, x2, y1, y2, 32, 1)
  call outf2(0.0d0, f, 'none', 1, 10, 2, 5, 4, 2, 2, 1, x1, x2, y1, y2, 33, 1)
  call outf2(0.0d0, f, 'none', 1, 40, 2, 5, 4, 2, 2, 1, x1, x2, y1, y2, 33, 1)
  call outf2(0.0d0, f, 'none', 1, -20, 2, 5, 4, 2, 2, 1, x1, x2, y1, y2, 33, 1)

  ! out2f2: from index 2, the second sheet; a second header replaces the file
  call out2f2(5.0d0, f, g, 'first header', 1, 6, 0, 5, 4, 2, 3, 2, 2, x1, x2, y1, y2, 41, 2)
  call out2f2(-5.0d0, f, g, 'pair H,hp', 1, 6, 0, 5, 4, 2, 3, 2, 2, x1, x2, y1, y2, 41, 2)
  call out2f2(-7.0d0, f, g, 'pair H,hp', 0, 6, 0, 5, 4, 2, 3, 2, 2, x1, x2, y1, y2, 41, 2)
  call out2f2(5.0d0, f, g, 'pair code 7', 1, 7, 0, 5, 4, 2, 4, 3, 1, x1, x2, y1, y2, 42, 1)
  do c = 2, 9
    call out2f2(5.0d0, f, g, 'pair', 1, 12, c, 5, 4, 2, 4, 3, 1, x1, x2, y1, y2, 40 + c + 1, 1)
  end do

  ! out2f2b: every format code, then 0 of field type 1 and 2 and an unknown code
  do c = 1, 11
    call out2f2b(77.0d0, f, nb, 'real and integer', 1, btypes(c), c, 5, 4, 4, 3, x1, x2, y1, y2, 50 + c)
  end do
  call out2f2b(77.0d0, f, nb, 'type 1', 1, 1, 0, 5, 4, 4, 3, x1, x2, y1, y2, 62)
  call out2f2b(78.0d0, f, nb, 'type 1', 0, 1, 0, 5, 4, 4, 3, x1, x2, y1, y2, 62)
  call out2f2b(77.0d0, f, nb, 'type 2', 1, 2, 0, 5, 4, 4, 3, x1, x2, y1, y2, 63)

  ! out3f2: truncated with the cap, and code 0 of type 6 (code line 3, free-form values)
  call out3f2(-1.0d0, f, g, h, 'three', 1, 6, 8, 5, 4, 4, 3, 1, x1, x2, y1, y2, 64)
  call out3f2(-1.0d0, f, g, h, 'three', 1, 6, 0, 5, 4, 3, 2, 2, x1, x2, y1, y2, 65)

  ! outf2z on a grid of 20 x 5 cells: halo rows of 22 values
  do j = 0, 161
    do i = 0, 161
      hz(i,j) = dble(i)*10.5d0 - dble(j)*3.25d0 + 0.001d0*dble(i*j)
    end do
  end do
  inew = 1
  call outf2z(hz, 100.0d0, 0, 0, 0, 1, 66, inew, 21, 6)
  call outf2z(hz, 200.0d0, 0, 0, 0, 1, 66, inew, 21, 6)
  inew = 1
  call outf2z(hz, 300.0d0, 1, 2, 3, 3, 67, inew, 21, 6)
  inew = 1
  call outf2z(hz, 400.0d0, 0, 0, 0, 2, 68, inew, 21, 6)

  ! outf2gcm on a lat-lon grid of 4 x 3
  do k = 1, 4
    do j = 0, 161
      do i = 0, 161
        q(i,j,k) = dble(k)*1000.0d0 + dble(i)*10.0d0 + dble(j)*0.25d0
      end do
    end do
  end do
  write(69,*) '#', 'gcm fields'
  write(69,*) 2.5d0, -1.0d0, 4, 3
  do j = 3, 1, -1
    do i = 1, 4
      write(69,'(4(1X,F7.1))') q(i,j,1), q(i,j,2), q(i,j,3), q(i,j,4)
    end do
  end do
end program
