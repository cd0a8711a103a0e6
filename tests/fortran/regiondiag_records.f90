! Reference records of the regional writers for the fixture of
! regiondiag_test.cpp, with the values worked out by hand: a region domain of
! 160 x 96 cells of 1 x 0.5 degrees (columns centred at i - 130.5, rows at
! 88.25 - 0.5 j, cells of 5e7 m2) holding one grounded cell (40, 30) of
! 1200 m with its surface at 1300 m and a basal melt of 0.5 m/yr; for the
! local statistics two further cells (25, 50) of 2000 m at 2500 m and
! (16, 50) of 100 m at 600 m. Every other surface lies at 500 m.
!
! The ice-core site lines of the region domain's end-of-run summary on
! channel 101, on the same grid with linear start fields, which bilinear
! interpolation returns exactly: thickness 1000 + 10 i + 5 j, bed depth
! -200 + 2 i - 3 j (surface 1200 + 8 i + 8 j) and stored basal temperature
! -20 + 0.1 i - 0.2 j at cell (i, j), a site at longitude x and latitude y
! lying at i = x + 130.5, j = (88.25 - y) / 0.5.
program regiondiag_records
  implicit none
  character*20 sitelabel(5)
  double precision sitex(5), sitey(5), px, py, hsite
  integer n
  data sitelabel /'#GRIP hd, H, Tb', '#NGRIP hd, H, Tb', '#DYE3 hd, H, Tb', '#CAMPC hd, H, Tb', '#NEEM hd, H, Tb'/
  data sitex /-37.64d0, -42.533d0, -43.817d0, -61.133d0, -51.1d0/
  data sitey /72.58d0, 75.017d0, 65.183d0, 77.167d0, 77.75d0/
  ! outtvnea on channel 123 at -20000 years
  write(123,'(A)') '#time,vol/e16,ar/e12,meltb/e10,areafracGb,hdmax,xhdmax,yhdmax,Hmax,calvrate/e11,volbouy/e13,' // &
      'voldispl/e15,precN,precS,Tsum0N,Tsum0S,areaCshlf/e12,areaGrndedIce/e12,hlatmin,hlatminW '
  write(123,'(F8.2,1X,F6.4,1X,F7.4,1X,F7.3,1X,F5.3,1X,I4,1X,F7.2,1X,F6.2,1X,I4,1X,F8.3,1X,F6.2,3(1X,F5.3),' // &
      '2(1X,F5.1),2(1X,F7.4),2(1X,F5.2))') &
      -20.0d0, 6.0d10*1d-16, 5.0d7*1d-12, 2.5d7*1d-10, 1.0d0, 1300, -90.5d0, 73.25d0, 1200, 0.0d0, 0.0d0, &
      0.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 5.0d7*1d-12, 73.25d0, 90.0d0
  ! outtvnah on channel 133 (base 133, domain 1)
  write(133,'(A)') '#time,vol/e16,ar/e12,meltb/e10,arfracGb,hdmx, xhdmx,yhdmx,Hmx,calvrate/e11,hHflx,volbouy/e13,' // &
      'voldispl/e15,precN,precS,Tsum0N,Tsum0S,uvmx(1:6 :Hstr,Hbay2Bth,McClnk,Lanc*2,Nares),xyuvmx(1:6),' // &
      'H_Hbay,H_Hstrait,H_FoxBasin,hlatmin,hlatminQueb'
  write(133,'(F8.2,1X,F6.4,1X,F7.4,1X,F7.3,1X,F5.3,1X,F5.0,1X,F7.2,1X,F5.2,1X,F5.0,1X,F7.3,1X,F7.2,1X,F5.2,' // &
      '3(1X,F5.3),2(1X,F5.1),6(1X,I5),6(1X,F5.1),3(1X,I4),2(1X,F6.2))') &
      -20.0d0, 6.0d10*1d-16, 5.0d7*1d-12, 2.5d7*1d-10, 1.0d0, 1300.0d0, -90.5d0, 73.25d0, 1200.0d0, 0.0d0, &
      9999.99d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 0, 0, 0, 0, 0, 0, &
      63.75d0, -88.5d0, 72.75d0, -91.5d0, 74.25d0, -74.5d0, 0, 0, 0, 73.25d0, 90.0d0
  ! outtveah on channel 143
  write(143,'(A)') '#time,vol/e16,ar/e12,meltb/e10,arfracGb,hdmx,xhdmx,yhdmx,Hmx,calvrate/e11,volbouy/e13,' // &
      'voldispl/e15,precN,precS,Tsum0N,Tsum0S,7*Hsite,HlatminFS,HlatminYen'
  write(143,'(F8.2,1X,F6.4,1X,F7.4,1X,F7.3,1X,F5.3,1X,F6.0,1X,F7.2,1X,F5.2,1X,F5.0,1X,F8.3,1X,F5.2,' // &
      '3(1X,F5.3),2(1X,F5.1),7(1X,I4),2(1X,F5.2))') &
      -20.0d0, 6.0d10*1d-16, 5.0d7*1d-12, 2.5d7*1d-10, 1.0d0, 1300.0d0, -90.5d0, 73.25d0, 1200.0d0, 0.0d0, &
      0.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 0, 0, 0, 0, 1200, 0, 1200, 73.25d0, 90.0d0
  ! outtvsubice with the Iceland box (code 2) on channel 103: the ice lies outside the box
  write(103,'(A)') '#time,vol/e16,ar/e12,meltb/e10,arfracGb,hdmx, xhdmx,yhdmx,Hmx,calvrate/e11,avcaccum'
  write(103,'(F8.2,1X,F6.4,1X,F7.4,1X,F6.3,1X,F5.3,1X,F5.0,1X,F7.2,1X,F5.2,1X,F5.0,1X,F7.3,1X,F4.1)') &
      -20.0d0, 6.0d10*1d-16, 5.0d7*1d-12, 2.5d7*1d-10, 1.0d0, 0.0d0, -130.5d0, 88.25d0, 0.0d0, 0.0d0, 0.0d0
  ! outnastats on channel 150 with the three cells
  write(150,'(2(F6.3,1X),11(F5.0,1X),F5.0,1X,I3,1X,I4)') 63.25d0, 73.25d0, 0.0d0, 0.0d0, 2000.0d0, 0.0d0, &
      0.0d0, 2500.0d0, -999.0d0, -999.0d0, 1900.0d0, 0.0d0, 0.0d0, 0.0d0, 0, 0
  write(150,'(5(F5.0,1X),F5.0,2(1X,F5.2),3(1X,F6.1,1X,F5.2))') 0.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0, &
      0.0d0, 0.0d0, -105.5d0, 63.25d0, 0.0d0, 0.0d0, 0.0d0, 0.0d0
  ! the ice-core site lines
  do n = 1, 5
    px = (sitex(n) + 130.5d0) / 1.0d0
    py = (88.25d0 - sitey(n)) / 0.5d0
    hsite = 1000d0 + 10d0*px + 5d0*py
    write(101,'(A,2(1X,F6.1),1X,F5.1)') trim(sitelabel(n)), hsite - (-200d0 + 2d0*px - 3d0*py), hsite, &
        -20d0 + 0.1d0*px - 0.2d0*py
  end do
end program
