! Reference for the console lines of the run-script flag records and the
! extra run settings (setflags_test): the same prints and reads as setflags
! and the extra-settings reader for one domain. Its standard input is a run
! script from record A1 to B6; it prints what the model prints and, after
! the last record, the values it kept (one line, for the test to compare).
! Rebuilt and rerun by regen_setflags_golden.sh.
program setflags_lines
  implicit none
  integer itrestartout, ifhead, ifendout, iintbed, itypesealev, ifgenhfill0, ihpt0, iftilldef
  integer ifsetthermbedtype, ifsumincept, ifsummis3, stepratio, icoupleice, igia, iflocalgia
  integer degmax, ico2prop, icalv, ihaveorbit, itstar
  double precision dradsea, ohfact, drad, rlapse, tau, hf80k, hf30k, hf14k
  character*80 notes
  character*51 hy
  hy = '---------------------------------------------------'
  ifhead = 1
  itrestartout = 1
  ifsetthermbedtype = -1
  iintbed = 0
  itypesealev = 0
  iftilldef = 0
  if (ifhead == 1) print *, 'enter itRestartOut, ifHEAD, ifENDOUT, iinTbed'
  read(5,*) itrestartout, ifhead, ifendout, iintbed
  if (ifhead == 1) then
    print *, itrestartout, ifhead, ifendout, iintbed
    print *, ' itypesealev (3 full forcing, 4 if computed with ANT/Gr forcing), ifGENhfill0,  ihpt0(1:NICE) flags'
    print *, 'ifGENhfill0=1 if generating hfill0 dataset, otherwise =0'
    print *, 'ihpt0 has value 0 if no initial isostatic disequilibrium correction field idHhp0.nn*, else =1'
  end if
  read(5,*) itypesealev, ifgenhfill0, ihpt0, iftilldef, ifsetthermbedtype
  if (ifhead == 1) then
    if (itypesealev == 0) print *, 'itypesealev = 0 sealevel = 0'
    if (itypesealev == 1) print *, 'itypesealev = 1, scalar sealevel from input, sealevG skipped'
    if (itypesealev == 2) print *, &
      'itypesealev = 2, scalar sealevel from NA or NH, ANT contribution from CO2 input, sealevG active'
    if (itypesealev == 3) print *, 'itypesealev = 3, scalar sealevel from input, sealevG active'
    if (itypesealev == 4) print *, 'itypesealev = 4, computed sealevel from ice, sealevG active'
    if (itypesealev >= 5) print *, 'itypesealev >=5, computed scalar sealevel from ice, sealevG not called'
    print *, 'ifSumIncept, ifSumMIS3 flags for inception, MIS3 summary out to IUNN'
  end if
  read(5,*) ifsumincept, ifsummis3
  if (ifhead == 1) then
    print *, 'setflags: run-script flags of the ice-sheet model, version 1'
    print *, 'harlin: glacial-cycle run driver, version 1'
    print *, '***FLAG INITIALIZATIONS***:'
    print *, 'IFLAG set = ', 0
    print *, 'ivpre,ivtemp,iinpre,iinGHF: ', 0, 0, 0, 0
    print *, 'iinTbed,ifTillDef,itypesealev,iGricediff,iobs: ', iintbed, iftilldef, itypesealev, 0, 25
    print *, 'ijouttran,iVF2out,iHhpout,itRestartOut: ', 1, 0, 0, itrestartout
    print *, hy
    print *, ' ****** ORV init START: ******* '
    print *, hy
    print *, '-DNOdrain : surface drainage not computed'
    print *, 'thermo coupling? (no=0, ELSE enter stepratio)'
  else
    print *, ' ****** ORV RESTART (ifHEAD==0, does not check newrun flag) ******** '
  end if
  read(5,*) stepratio
  if (ifhead == 1) then
    if (stepratio == 0) then
      print *, '   *NO THERMO coupling*'
    else
      print *, ' thermo coupling, with ', stepratio, ' stepratio_0'
    end if
    print *, '        Do you want to couple ice model?[0/1]'
  end if
  read(5,'(I1)') icoupleice
  if (ifhead == 1) then
    if (icoupleice == 0) print *, '   *Ice sheet Model NOT incorporated.*'
    print *, '  do you want visco-elastic (VE) GIA coupling?[0,1]'
  end if
  read(5,'(I1)') igia
  if (igia == 2) then
    iflocalgia = 1
    if (ifhead == 1) print *, ' using simple bedrock, no seaiter calc'
  else
    iflocalgia = 0
    if (ifhead == 1) then
      if (igia == 1) then
        print *, '***Full visco-elastic (VE) GIA is coupled, enter degmax'
      else
        print *, '*** NO GIA. Bed has constant elevation'
      end if
    end if
  end if
  read(5,*) degmax
  if (ifhead == 1) print *, ' Do you want to change co2?[0/1/2]'
  read(5,'(I1)') ico2prop
  if (ifhead == 1) then
    if (ico2prop == 0) then
      print *, '    ***NO CO2 FORCING***'
    else if (ico2prop == 2 .or. ico2prop == 3) then
      print *, ' CO2 forcing is log off co2.kvo'
    else if (ico2prop == 4) then
      print *, 'CO2 forcing is 0.3* april AntSST'
    else
      print *, '     ***CO2 USES VARNE+ VOSTOK core.'
    end if
    if (ico2prop == 3) print *, '  ***CO2 logVOSTOK + CH4***'
  end if
  read(5,'(I1)') icalv
  if (ifhead == 1) then
    if (icalv == 0) then
      print *, '        Calving param. NOT used.'
    else
      print *, '        *CALVING PARAM. used.*'
    end if
    print *, '         Do you wish to have orbital forcing?[0/1]'
  end if
  read(5,*) ihaveorbit
  if (ifhead == 1) then
    if (ihaveorbit == 0) then
      print *, '  *** NO ORBITAL FORCING applied except at t0'
    else if (ihaveorbit == 1) then
      print *, ' regular Orbital forcing will be applied.'
    else if (ihaveorbit == -1) then
      print *, '*NO EBM COUPLING* BUT astro and Ssun, special'
    else if (ihaveorbit <= -2) then
      print *, '*NO EBM COUPLING*'
    else if (ihaveorbit == 10) then
      print *, 'regular Orbital forcing will be applied with restart read in of zrhs'
    else
      print *, '*special EBM coupling, see further*'
    end if
  end if
  if (ihaveorbit == 10) ihaveorbit = 1

  if (ifhead == 1) print *, 'dradSea :delradsea=dradSea*sealevSc/-120'
  read(5,*) dradsea
  if (ifhead == 1) then
    write(6,'("dRadSea: ",F4.1,"W/m^2")') dradsea
    print *, '   enter ohfact,drad'
  end if
  read(5,*) ohfact, drad
  if (ifhead == 1) then
    write(6,'("ohfact,drad: ",F7.2,1X,F4.2)') ohfact, drad
    print *, '   using Gaussian dist for rain/snow fraction'
    print *, 'using pdd ablation with T dependent coefficients'
  end if
  read(5,*) rlapse
  if (ifhead == 1) write(6,'("rlapse: ",F4.1)') rlapse
  read(5,*) tau
  if (iflocalgia == 1) write(6,'("tau relaxing bed: ",F8.0)') tau
  if (ifhead == 1) then
    print *, '   using pd rain/snow'
    print *, 'using pdd ablation with T dependent coefficients'
  end if
  read(5,*) itstar, hf80k, hf30k, hf14k
  write(6,'("NAHF(time):",F4.2," hf, 80k, ",F4.2," hf, 30k, ",F4.2," hf, 14k full")') hf80k, hf30k, hf14k
  if (ifhead == 1) then
    write(6,'("tstar?: ",I1)') itstar
    print *, '    enter comments/notes/outname'
  end if
  read(5,*) notes
  if (ifhead == 1) then
    print *, notes
    print *, hy
  end if
  ! The kept values, for the test.
  write(6,'(A)') '=== kept'
  write(6,'(22I6)') itrestartout, ifhead, ifendout, iintbed, itypesealev, ifgenhfill0, ihpt0, iftilldef, &
    ifsetthermbedtype, ifsumincept, ifsummis3, stepratio, icoupleice, iflocalgia, ico2prop, icalv, &
    ihaveorbit, itstar
  write(6,'(8Z17)') dradsea, ohfact, drad, rlapse, tau, hf80k, hf30k, hf14k
  write(6,'(A)') notes
end program setflags_lines
