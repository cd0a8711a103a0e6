! Reference for the parameter-file echo (inparm_test): the console lines and
! the channel-101 records of one parameter set, with the echo switch on.
! Build with gfortran, run in a directory holding parms.txt with
! readparms_echo.script on standard input; its standard output is
! tests/data/readparms/echo.out and its fort.101 is tests/data/readparms/echo.101.
program readparms_echo
  implicit none
  character*80 notes
  character*99 nm
  double precision p(18), fnflow, fcalvin2, rmu, fslid, rlapserate, rpddmelt, hpre
  double precision precref, rtnorth, rtgrad, ztrampf, wtbmn, crhnosb, dykm, sexp
  double precision hwbcrit, rbeddrainrate, rnefffact, fcalvin
  integer powb, icalv, n, k
  notes = 'parms echo test'
  icalv = 1
  fcalvin = 0.0d0
  read(5,*)
  print *, 'fnflow,fcalvin2'
  read(5,*) fnflow, fcalvin2
  print *, fnflow, fcalvin2
  print *, 'NOTE, parms file now read with NO header'
  print *, 'enter name of ', 'ruNparm list'
  read(5,*) nm
  print *, 'about to open: ', nm
  open(37, file=nm, status='old')
  read(5,*) n
  do k = 1, n-1
    read(37,*)
  end do
  p = 0.0d0
  read(37,*) p
  close(37)
  rmu = p(1)
  fslid = p(2)
  rlapserate = -0.01d0*p(3)
  rpddmelt = 0.01d0*p(4)
  hpre = 0.1d0*p(5)
  precref = p(6)
  rtnorth = -10.0d0*p(7)
  rtgrad = 0.01d0*p(8)
  powb = nint(10.0d0*p(9))
  p(9) = 0.1d0*powb
  ztrampf = p(11)
  wtbmn = p(12)
  crhnosb = p(13)
  dykm = p(14)
  sexp = 10.0d0*p(15)
  hwbcrit = 0.01d0*10.0d0**(2.0d0*p(16))
  rbeddrainrate = 0.001d0*10.0d0**p(17)
  rnefffact = 20000.0d0*10.0d0**p(18)
  if (rmu*rnefffact/20000.0d0 > 20.0d0) then
    print *, 'rNeffFact is too high:', rnefffact
    rnefffact = 400000.0d0/rmu
    print *, 'WARNING: reducing rNeffFact to preserve rmu * rNeffFact/2e4 < 20, rNeffFact now:', rnefffact
  end if
  write(101,'("#",A)') notes
  write(101,'(I1,1X,I2,1X,I2)') 1, 18, 18
  write(101,'(A)') ''
  write(101,'(F7.5,1X,F7.5,1X,F7.5)') rmu, fslid, fnflow
  write(101,'(I1,3(1X,F7.5))') icalv, 0.0d0, 2.0d0, fcalvin
  write(101,'(18(1X,F7.5))') p
  print *, 'rmu : ', rmu
  print *, 'fslid ', fslid
  print *, 'rLapseRate K/m: ', rlapserate
  print *, 'rPDDmelt m/PDD: ', rpddmelt
  print *, 'hpre: ', hpre
  print *, 'precRef m/yr:', precref
  print *, 'rTnorth K:', rtnorth
  print *, 'rTgrad K/km:', rtgrad
  print *, 'POWb:', powb
  print *, 'subEnszTrampF:', ztrampf
  print *, 'subEnsWTbMN:', wtbmn
  print *, 'subEnsCRHNOSb:', crhnosb
  print *, 'subEnsdykm:', dykm
  print *, 'subEnsExp:', sexp
  print *, 'hwbCrit, rBedDrainRate :', hwbcrit, rbeddrainrate
  print *, 'rNeffFact :', rnefffact
end program
