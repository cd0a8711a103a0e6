! Reference for the surge diagnostics' records (surge_test): the console
! lines, the surge time series (channel 249) and the event and run-statistics
! lines (channel 101), written by gfortran with their layouts from values
! worked out by hand. Standard input: a keyword line (anything after the
! keyword is a comment), then the values of that record on the next line:
!   delt   the free-form time-step line (delt)
!   thr    the threshold line (hothr, count, mean, std); thrdim its dimension line
!   hdr    the header of the time series
!   lis    the event-phase start line (timeinit/1000, nsuc); lisdim its dimension line
!   rec    a time-series record (t/1000, ct, vol/1e16, ar/1e12, mean h, flux, speed, btp, extent)
!   org    the origin line of an event start (west and east mean flux)
!   ho     the properties line of a finished event (20 values)
!   stats  the six lines of the run statistics (18 values)
!   end    ends the input
! Rebuilt and rerun by regen_surge_golden.sh.
program surge_lines
  implicit none
  character*8 key
  double precision a(20)
  integer n1, n2, n3, n4
  do
    read(5,*) key
    select case (trim(key))
    case ('delt')
      read(5,*) a(1)
      print *, a(1)
    case ('thr')
      read(5,*) a(1), n1, a(2), a(3)
      write(6,'(''Heinrich Oscillation Threshold: HOthr'',1X,F7.2,1X,''ntstep'',1X,I6,1X,'' rmicflux/e9'',1X,F12.3,1X,&
           &''stdicflux/e9'',1X,F12.3)') a(1), n1, a(2), a(3)
    case ('thrdim')
      write(6,'(''diagnoLISsqThr dim:'',1X,''  jmin='',1X,I3,1X,''  jmax='',1X,I3,1X,''iicflp='',1X,I3)') 73, 88, 120
    case ('hdr')
      write(249,'(A7,1X,A4,3(1X,A10),4(1X,A11))') '#t(kyr)', 'ct', 'vol/e16', 'ar/e12', 'ricdav', 'ricflux/e9', &
           'uav', 'btpav', 'rmSext'
    case ('lis')
      read(5,*) a(1), n1
      write(6,'(''diagnoLISsq:  timeinti= '',F7.2,'', nsuc= '',I3)') a(1), n1
    case ('lisdim')
      write(6,'(''diagnoLISsq dim:'',1X,''  imin='',1X,I3,1X,''  imax='',1X,I3,1X,''  jmin='',1X,I3,1X,&
           &''  jmax='',1X,I3,1X,''iicflp='',1X,I3,1X,''   jup='',1X,I3)') 97, 144, 73, 88, 120, 80
    case ('rec')
      read(5,*) a(1), n1, a(2:8)
      write(249,'(F7.2,1X,I4,2(1X,F10.6),1X,F10.5,4(1X,G11.3))') a(1), n1, a(2:8)
    case ('org')
      read(5,*) a(1), a(2)
      write(6,'(''diagnoLISsq: HBorgicflux= '',F15.2,'', HSorgicflux= '',F15.2)') a(1), a(2)
    case ('ho')
      read(5,*) n1, a(1), n2, n3, a(2:17)
      write(101,'(''#HO properties:  npeaks='',1X,I3,1X,''tstart(kyr)='',1X,F7.2,1X,''nHBorg='',1X,I3,1X,&
           &''nHSorg='',1X,I3,1X,''dur(kyr)='',1X,F6.3,1X,''durbp(kyr)='',1X,F6.3,1X,''HOSmh(m)='',1X,F8.2,1X,&
           &''HOAh(m)='',1X,F8.2,1X,''HOSvol(km3)='',1X,F12.2,1X,''HOAvol(km3)='',1X,F12.2,1X,&
           &''HOmeanicflux(km3/yr)='',1X,F14.5,1X,''HOmXicflux(km3/yr)='',1X,F14.5,1X,&
           &''evaVolmidHS(km3/yr)='',1X,F14.5,1X,''evaVolEeHS(km3/yr)='',1X,F14.5,1X,&
           &''ricvelMxHO(m/yr)='',1X,F14.5,1X,''ricvelAveHO(m/yr)='',1X,F14.5,1X,''warmArHOS(km2)='',1X,F13.2,1X,&
           &''warmArHOE(km2)='',1X,F13.2,1X,''surgHOS(km2)='',1X,F13.2,1X,''surgHOE(km2)='',1X,F13.2)') &
           n1, a(1), n2, n3, a(2:17)
    case ('stats')
      read(5,*) a(1:6), n1, a(7:10), n2, a(11:12), n3, n4, a(13:14)
      write(101,'(''#     '',1X,A7,2(1X,A13),3(1X,A15))') 'hap(m)', 'volMx(km3)', 'arMn(km2)', 'uMx(m/yr)', &
           'fluxMx(km3/yr)', 'btpap(degreeC)'
      write(101,'(''#HOhap'',1X,F7.2,2(1X,F13.2),3(1X,F15.3))') a(1:6)
      write(101,'(''#    '',1X,A6,4(1X,A8),1X,A12)') 'npeaks', 'rmdur', 'stddur', 'rmdurbp', 'stddurbp', 'all in [kyr]'
      write(101,'(''#HOnp'',1X,I6,4(1X,F8.3))') n1, a(7:10)
      write(101,'(''#nts rmicflux(km3/yr) rmicfluxStd(km3/yr):'',1X,I6,1X,F12.3,1X,F10.3)') n2, a(11:12)
      write(101,'(''#nHBorg nHSorg rMxSext(km) hmax(m):'',2(1X,I3),2(1X,F8.2))') n3, n4, a(13:14)
    case ('end')
      exit
    case default
      stop 'unknown keyword'
    end select
  end do
end program surge_lines
