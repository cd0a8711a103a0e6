! Reference for the writers of the output schedule (output_writers_test):
! the ice-sheet, site and station series, both transects, the short
! section and both map snapshots of a 6 x 4 position-coded domain, with
! their header lines, as gfortran writes them. The fields follow the
! formulas of fixture() below, which the C++ test repeats. Writes fort.123
! (ice-sheet series, two records), fort.124 (site), fort.21 (stations),
! fort.92 and fort.91 (transects), fort.122 (section), fort.127 and
! fort.121 (snapshots) and the console lines on standard output. Rebuilt
! and rerun by regen_output_golden.sh.
module fixture_fields
  implicit none
  integer, parameter :: ni = 6, nj = 4, nz = 65
  double precision h(0:7,0:5), hp(0:7,0:5), hd(0:7,0:5), hpo(0:7,0:5)
  double precision u(0:6,0:6,nz), v(0:6,0:6,nz), heati(0:6,0:6,nz)
  double precision tit(0:7,0:5,82), tcs(0:7,0:5,82)
  double precision gb(ni,nj), smelt(ni,nj), saccu(ni,nj), agdm(ni,nj), agd(ni,nj), tsurf(ni,nj)
  double precision wadv(ni,nj,66), budgcons(ni,nj), tsumsea(ni,nj), precyrt(ni,nj)
  double precision heath(ni,nj), heatb(ni,nj), darea(ni,nj), resid(ni,nj)
  double precision smm(4), saa(4), ttem(4,4)
  integer nio(4), njo(4), iagd(ni,nj)
  double precision xlonmi, xlonma, ylatmi, ylatma, dphid, dthed, tkbs, dzbf
contains
  subroutine fixture()
    integer i, j, k, n

    xlonmi = -10d0; xlonma = 5d0; ylatmi = 0d0; ylatma = 10d0; dphid = 2.5d0; dthed = 2.5d0
    tkbs = 3.3d0; dzbf = 5d0
    nio = (/ 2, 5, 3, 6 /)
    njo = (/ 3, 1, 4, 2 /)
    do n = 1, 4
      smm(n) = 0.1d0*n
      saa(n) = 0.05d0*n
      do k = 1, 4
        ttem(n,k) = -n - 0.1d0*k
      end do
    end do
    h = 0d0; hp = 0d0; hd = 0d0; hpo = 0d0; u = 0d0; v = 0d0; heati = 0d0; tit = 0d0; tcs = 0d0
    do j = 1, nj
      do i = 1, ni
        if (mod(i+j, 4) == 0) then
          h(i,j) = 0d0
        else
          h(i,j) = 100*j + 37*i + 0.25d0
        end if
        hp(i,j) = (100*j + i)/7d0 - 300d0
        hd(i,j) = h(i,j) - hp(i,j)
        hpo(i,j) = hp(i,j) - 1.5d0*i
        do k = 1, nz
          u(i,j,k) = (i - 3.5d0)*(j + 0.5d0)*k*1.25d0
          v(i,j,k) = (j - 2d0)*(i + 0.25d0)*k*0.75d0
        end do
        heati(i,j,65) = 1.5d5*i*j
        tit(i,j,65) = -12.5d0 + 1.7d0*i - 2.3d0*j
        tit(i,j,64) = tit(i,j,65) - 0.4d0
        tit(i,j,66) = tit(i,j,65) + 0.3d0
        tcs(i,j,65) = tit(i,j,65) - 1d0
        gb(i,j) = -(dble(i*j)/40d0)
        smelt(i,j) = 0.37d0*i*j
        saccu(i,j) = 0.05d0*i + 0.11d0*j
        agdm(i,j) = saccu(i,j) - smelt(i,j)
        tsurf(i,j) = -30d0 + 2.1d0*i + 0.7d0*j
        wadv(i,j,1) = -0.31d0*i
        wadv(i,j,2) = -0.29d0*i + 0.01d0*j
        wadv(i,j,64) = 0.02d0*j
        tsumsea(i,j) = 5d0 + 0.5d0*i
        precyrt(i,j) = 0.25d0*i*j - 1d0
        heath(i,j) = 12345.678d0*i - 30000d0*j
        heatb(i,j) = 3.2d-3*i*j*j
        darea(i,j) = 6.25d8
        resid(i,j) = 1.25d-3*(i - j)
        iagd(i,j) = 0
      end do
    end do
    ! Values beyond the limits and fields of the records.
    h(6,4) = 0.05d0
    hd(6,4) = 5000d0
    u(2,3,65) = -150000d0
    u(4,2,1) = 123456d0
    u(5,1,1) = -20000d0
    v(3,2,1) = 25000d0
    gb(5,4) = -2d0
    gb(1,1) = 0.003d0
    tit(3,1,65) = -150d0
    smelt(6,4) = 150d0
    precyrt(2,2) = 20d0
    precyrt(1,1) = -3d0
    heati(1,1,65) = 0d0
    do j = 1, nj
      do i = 1, ni
        agd(i,j) = agdm(i,j) + gb(i,j)
        budgcons(i,j) = agd(i,j) - 0.5d0*i
      end do
    end do
    budgcons(1,4) = -5000d0
  end subroutine fixture
end module fixture_fields

program output_writers
  use fixture_fields
  implicit none
  double precision t
  integer i, j, n, imin, imax, ihdmx, jhdmx, k
  double precision hmx, hdmx, x, y, area, areamelt, bmelt, accum, calv, vol, frac, tb, tb1, qb, dhp

  call fixture()
  t = -14689.5d0

  ! Ice-sheet series: header and the record at t, then one at t + 100.
  write(123,'(A)') '#time,vol/e16,ar/e12,meltb/e10,arfracGb,hdmx, xhdmx,yhdmx,Hmx,calvrate/e11,avcaccum'
  do k = 1, 2
    hmx = 0d0
    hdmx = -1d20
    ihdmx = 0
    jhdmx = 0
    do j = 1, nj
      do i = 1, ni
        if (h(i,j) > hmx) hmx = h(i,j)
        if (hd(i,j) > hdmx .and. h(i,j) > 0.1d0) then
          hdmx = hd(i,j)
          ihdmx = i
          jhdmx = j
        end if
      end do
    end do
    x = (ihdmx - 0.5d0)*dphid + xlonmi
    y = (0.5d0 - jhdmx)*dthed + ylatma
    if (hmx < 0.5d0) hdmx = 0d0
    area = 0d0; areamelt = 0d0; bmelt = 0d0; accum = 0d0; calv = 0d0; vol = 0d0
    do j = 1, nj
      do i = 1, ni
        if (h(i,j) > 0.01d0) then
          area = area + darea(i,j)
          if (gb(i,j) < 0d0) then
            areamelt = areamelt + darea(i,j)
            bmelt = bmelt - gb(i,j)*darea(i,j)
          end if
          accum = accum + saccu(i,j)*darea(i,j)
          if (iagd(i,j) > 0) calv = calv - agd(i,j)*darea(i,j)
        end if
      end do
    end do
    if (area /= 0d0) then
      if (area > 2d0) accum = accum/area
      do j = 1, nj
        do i = 1, ni
          vol = vol + h(i,j)*darea(i,j)
        end do
      end do
    end if
    frac = 0d0
    if (area > 1d-10) frac = areamelt/area
    write(123,'(F8.2,1X,F6.4,1X,F7.4,1X,F6.3,1X,F5.3,1X,F5.0,1X,F7.2,1X,F7.2,1X,F5.0,1X,F6.3,1X,F4.1)') &
         (t + 100d0*(k-1))*0.001d0, vol*1d-16, area*1d-12, bmelt*1d-10, frac, hdmx, x, y, hmx, calv*1d-11, accum
  end do

  ! Site series at station 1.
  write(124,'(A)') '#,time, hd, H, Tb, Tsurf, saccu, Habovebouy'
  i = nio(1); j = njo(1)
  write(124,'(F8.2,2(1X,F8.2),2(1X,F7.3),1X,E12.5,1X,I5)') t*0.001d0, hd(i,j), h(i,j), tit(i,j,65), tsurf(i,j), saccu(i,j)

  ! Station series.
  write(21,*) 'stn,melt,accum, agd,  Gb,        T_surf*4,         T_b,T_b-1,Qb(cW/m^2), w,  u_surf, v_surf,  |V|_b,   hd,' &
       //'   dhp,     H, Hdisp,Tsurf, sealev'
  write(21,'("# nio:",4I4," njo: ",4I4)') nio, njo
  write(21,*) 'tym ', t
  do n = 1, 4
    i = nio(n); j = njo(n)
    tb = tit(i,j,65)
    tb1 = tit(i,j,66)
    qb = 100d0*tkbs*(tb1 - tb)/dzbf
    dhp = hp(i,j) - hpo(i,j)
    write(21,'(I2,1X,F5.2,1X,F4.2,1X,F7.2,F6.3,7F6.1,1X,F6.1,1X,4F8.1,2F7.1,I6,F6.1,F7.1)') n, smm(n), saa(n), agd(i,j), &
         -gb(i,j), ttem(n,1), ttem(n,2), ttem(n,3), ttem(n,4), tb, tb1, qb, wadv(i,j,1), u(i,j,1), v(i,j,1), &
         sqrt(u(i,j,65)*u(i,j,65) + v(i,j,65)*v(i,j,65)), hd(i,j), dhp, h(i,j), nint(h(i,j) - (dhp + 0d0)*(1028d0/910d0)), &
         tsurf(i,j), 0d0
  end do

  ! North-south transect through the column of station 2, east-west through its row.
  write(92,'(A)') '#,theta_d,  hd,      H, T_b-Tpm,    T_s, ablat, accum,     U(2),      V(2),    w(2),   -Gb(mm/a) V_s'
  i = nio(2)
  do j = 1, nj
    write(92,'((F7.2,1X),2(F7.1,1X),2(F7.3,1X),2(F6.3,1X),2(F10.4,1X),F8.4,1X,F6.2,1X,F10.4)') (0.5d0 - j)*dthed + ylatma, &
         hd(i,j), h(i,j), tit(i,j,65) + 0.00087d0*h(i,j), tsurf(i,j), smelt(i,j), saccu(i,j), u(i,j,2), v(i,j,2), &
         wadv(i,j,2), -1000d0*gb(i,j), v(i,j,65)
  end do
  write(91,'(A)') '##,phi_d, hd,     H,     hp, T_b-Tpm,   T_s,     U(2),       V(2),   w(2), -Gb(mm/a)  m'
  j = njo(2)
  do i = 1, ni
    write(91,'((I3,1X),3(F7.1,1X),2(F7.3,1X),2(F10.4,1X),F8.4,1X,F6.2,1X,F7.2)') i, hd(i,j), h(i,j), hd(i,j) - h(i,j), &
         tit(i,j,65) + 0.00087d0*h(i,j), tsurf(i,j), u(i,j,2), v(i,j,2), wadv(i,j,2), -1000d0*gb(i,j), agdm(i,j)
  end do

  ! Short section through station 2 (total balance and a copy of it halved).
  imin = nio(2) - nint(7d0/dphid)
  imax = nio(2) + nint(2d0/dphid)
  write(122,*) imax - imin + 1
  j = njo(2)
  do i = imin, imax
    write(122,'(2(F7.1,1X),F6.2,1X,2(F7.1,1X),2(F6.1,1X),F5.1,1X,E13.6,1X,F9.1)') hd(i,j), h(i,j), &
         tit(i,j,65) + 0.00087d0*h(i,j), u(i,j,1), u(i,j,65), agd(i,j), 0.5d0*agd(i,j), wadv(i,j,64), resid(i,j), t
  end do

  ! Regular snapshot.
  write(127,'(2(I2,1X),E9.1)') 6, 3, 0d0
  write(127,'(2(I4,1X),4(F9.3,1X),2(F5.3,1X))') ni, nj, xlonmi, xlonma, ylatmi, ylatma, dphid, dthed
  write(127,'(A)') '#H,hp,Ub,Vb,Gb(cm/yr),Tbpm,heati(J/m3/y),heath(J/yr/m^3),heatb(J/yr/m^3)'
  write(127,'(2X,"time(years)= ",F14.1)') t
  print *, 'outHFs5 unit', 127, 'written at tnew:', t
  do j = nj, 1, -1
    do i = 1, ni
      write(127,'(F5.0,1X,F6.0,2(1X,F7.0),1X,F5.2,1X,F6.2,3(1X,G11.3))') h(i,j), hp(i,j), max(u(i,j,65), -99999d0), &
           max(-v(i,j,65), -99999d0), min(-100d0*gb(i,j), 99.99d0), max(tit(i,j,65) + 0.00087d0*h(i,j), -99.99d0), &
           heati(i,j,65), heath(i,j), heatb(i,j)
    end do
  end do

  ! Fixed-time snapshot.
  write(121,'(I4,4(1X,I2))') 0, 0, 0, 2, 2
  write(121,*) 'NN7 Hf fields'
  write(121,'(4(F9.3,1X),2(F6.3,1X),I3,1X,I3)') xlonmi, xlonma, ylatmi, ylatma, dphid, dthed, ni, nj
  write(121,'(A)') '#hd,H,smelt,Uc(1),Vc,agdC,iagd,Tb-Tpm,T_s,Tjja_0m,prec'
  write(121,'(2X,"time(years)= ",F14.1)') t
  print *, 'outHF3 idat1?1 unit', 121, 'written at tnew:', t
  precyrt = min(precyrt, 9.99d0)
  do j = nj, 1, -1
    do i = 1, ni
      write(121,'(2(F7.1,1X),F5.2,1X,2(F6.0,1X),F7.2,1X,I1,3(1X,F6.2),1X,F4.2)') hd(i,j), h(i,j), min(smelt(i,j), 99.99d0), &
           min(max(u(i,j,1), -9999d0), 99999d0), min(max(-v(i,j,1), -9999d0), 99999d0), max(budgcons(i,j), -999.99d0), &
           iagd(i,j), tit(i,j,65) + 0.00087d0*h(i,j), tsurf(i,j), tsumsea(i,j), max(precyrt(i,j), -0.99d0)
    end do
  end do
end program output_writers
