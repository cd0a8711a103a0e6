! Reference for the console lines of the run constants (runconst_test): the
! same prints as iconst and the grid set-up for one domain, the model type
! 2 and a sliding factor of 0.7. Its standard input is the echo switch on a
! line of its own, then the run-constant records; the time-step change file
! is read but echoes nothing. `./iconst_lines < in | cat -A` shows the bytes.
program iconst_lines
  implicit none
  integer ifhead, mtype, itop, ibcx, ibcy, newrun, nrec, nrec2, mbv, n, ni, nj, nio, njo
  integer itch(100), k
  double precision delt, dlong, t0, tf, tol, alpha, xlmi, xlma, ylmi, ylma, dphid, dthed, dx, dy
  double precision xobs(4), yobs(4), fslid, tst(100)
  character*80 topofn, precfn
  character*90 tfn
  read(5,*) ifhead
  fslid = 0.7d0
  if (ifhead == 1) then
    print *, 'iconst: run constants, version 1'
    print *, 'ICONST STARTED'
    print *, 'INT-> NINT for ntice, nclim, ntfac'
    print *, 'what is delt and long time climate interval? (years) '
  end if
  read(5,*) delt, dlong
  print *, 'delt, dlong: ', delt, dlong
  if (ifhead == 1) then
    print *, 'what is the type of model(1,2,3)?'
    print *, ' mtype=1, flow law exp=real and melbricht const'
    print *, ' mtype=2, flow law exp=intege/kelm const/Glen thermo'
    print *, ' mtype=3, flow law exp=real, GBS thermomech'
  end if
  read(5,*) mtype
  if (ifhead == 1) print *, 'mtype is:', mtype
  if (ifhead == 1) print *, 'what is the type of topography landmask comb.? '
  read(5,*) itop
  if (ifhead == 1) print *, 'itop is :', itop
  if (ifhead == 1) print *, 'what is the topo filename? in quotes for ice sheet ', 1
  read(5,*) topofn
  if (ifhead == 1) print *, 'what is the prec filename? in quotes for ice sheet ', 1
  read(5,*) precfn
  if (ifhead == 1) then
    print *, ' what type of boundary conditions? '
    print *, ' 0 for odd bcs everywhere '
    print *, ' 2 no flux of h across boundaries (melbricht) '
    print *, 'ENTER x direction BCs, ki=1:NICE'
  end if
  read(5,*) ibcx
  if (ifhead == 1) print *, 'x direction BCs, ki=1:NICE are:', ibcx
  if (ifhead == 1) print *, 'ENTER y direction BCs, ki=1:NICE'
  read(5,*) ibcy
  if (ifhead == 1) print *, 'y direction BCs, ki=1:NICE are:', ibcy
  if (ifhead == 1) then
    print *, 'what is the starting and ending time (years, - = bp)? '
    print *, 'and is this a new run (1) or a continuation (0) for each ice sheet ? '
  end if
  read(5,*) t0, tf, newrun
  if (newrun == 0) then
    print *, 'ORV restart for ice sheet', 1, 'script input run t0=', t0, 'to', tf, 'yr, 2kCE=0'
  else if (newrun == -1) then
    print *, 'ORV restart with PD H/hb for ice sheet', 1, 'script input run t0=', t0, 'to', tf, 'yr, 2kCE=0'
  else
    print *, 'ORV cold start for ice sheet', 1, 'script input run t0=', t0, 'to', tf, 'yr, 2kCE=0'
  end if
  if (ifhead == 1) print *, 'frequency of output for 2-d ice field (integer #) ? '
  read(5,*) nrec
  if (ifhead == 1) print *, 'frequency of output for time series (integer #) ?'
  read(5,*) nrec2
  if (ifhead == 1) print *, 'what is the tolerance? '
  read(5,*) tol
  if (ifhead == 1) print *, 'what is the relaxation parameter? '
  read(5,*) alpha
  ! grid set-up
  if (ifhead == 1) print *, 'what is xlmi,xlma,ylmi,ylatm for ice sheet ', 1
  read(5,*) xlmi, xlma, ylmi, ylma
  if (ifhead == 1) print *, 'what is dphid,dthed in degrees? '
  read(5,*) dphid, dthed
  if (ifhead == 1) print *, 'dphid,dthed:', dphid, dthed
  ni = nint((xlma - xlmi)/dphid)
  nj = nint((ylma - ylmi)/dthed)
  print *, 'IgridType(ki)==0 and defined SQgrid: dx= 10.0 km *dphid'
  dx = dphid*0.017453292519943295d0*572957.7951308233d0
  dy = dthed*0.017453292519943295d0*572957.7951308233d0
  print *, 'dx,dy:', dx, dy
  if (ifhead == 1) then
    print *, 'for ki=', 1, 'ORV icedyn grid ni, nj:', ni, nj
    print *, 'for ki=', 1, 'ni_LL, nj_LL:', ni, nj
  end if
  if (ifhead == 1) print *, 'what is the name of the time step change file'
  read(5,*) tfn
  if (ifhead == 1) print *, 'tstep file is ', tfn
  open(37, file=tfn, status='old')
  do k = 1, 100
    read(37,*) itch(k), tst(k)
    if (tst(k) < 0.0001d0) exit
  end do
  close(37)
  if (ifhead == 1) print *, 'what is mass balance stepratio'
  read(5,*) mbv
  if (mbv < 1) mbv = 1
  if (ifhead == 1) print *, 'mass balance step ratio ', mbv
  if (ifhead == 1) print *, 'setting station coords'
  if (abs(xlma - 405.0d0) < 1.0d0 .and. abs(dx - 50000.0d0) < 1.0d0) then
    xobs = (/ 372.5d0, 392.5d0, 282.5d0, 202.5d0 /)
    yobs = 202.5d0
  else
    xobs = (/ 0.92d0*xlma, 0.75d0*xlma, 0.69753d0*xlma, 0.5d0*xlma /)
    yobs = 0.5d0*ylma
  end if
  do n = 1, 4
    nio = nint((xobs(n) - (xlmi - dphid/2.0d0))/dphid)
    njo = nint(((ylma + dthed/2.0d0) - yobs(n))/dthed)
    if (ifhead == 1) then
      print *, 'ki =', 1
      write(*,'("istn, xobs, yobs, nio, njo:",I2,2(1X,F8.3),2(1X,I3))') n, xobs(n), yobs(n), nio, njo
    end if
  end do
  if (ifhead == 1) then
    print *, fslid, ' * sliding law'
    print *, '40kPa sliding speed: ', 12.8d0*fslid
    print *, 'subroutine iconst complete'
  end if
end program
