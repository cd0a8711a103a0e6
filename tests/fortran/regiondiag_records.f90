! Reference records of the regional writers for the fixture of
! regiondiag_test.cpp, with the values worked out by hand: a region domain of
! 160 x 96 cells of 1 x 0.5 degrees (columns centred at i - 130.5, rows at
! 88.25 - 0.5 j, cells of 5e7 m2) holding one grounded cell (40, 30) of
! 1200 m with its surface at 1300 m and a basal melt of 0.5 m/yr; for the
! local statistics two further cells (25, 50) of 2000 m at 2500 m and
! (16, 50) of 100 m at 600 m. Every other surface lies at 500 m.
program regiondiag_records
  implicit none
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
end program
