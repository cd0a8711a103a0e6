! Reference for the console and channel-2 lines of the greenhouse-gas
! histories, the scalar sea level, the forcing report, the climate report and
! the bed-temperature file (ghg_test, sealevel_test, forcing_test,
! climsmb_test, bedtfile_test). It prints the same list-directed and
! formatted records with the same 64-bit values, computed in the same order:
!   gfortran driver_forcing_lines.f90 -o driver_forcing_lines && ./driver_forcing_lines
! then `cat -A` of the console and of fort.2 shows the exact bytes.
program driver_forcing_lines
  implicit none
  character*80 :: d80
  character*70 :: d70
  character*99 :: nm
  real*8 :: s, v, sl, delrad, delradsea, x, f, hfaca, p
  ! greenhouse-gas histories
  print *, '== ghg'
  d80 = 'CO2 test history'
  print *, d80, 'is open for CO2 history'
  print *, 'adding ch4 forcing'
  d80 = 'CH4 test history'
  print *, d80, 'is open for CH4 history'
  print *, 'ERROR:::', 't0 is beyond co2.kvo range:', 6
  print *, 'ERROR:::', 'kdim for t0 and co2.kvo is > MAXdimco2his', 7993
  print *, 'ERROR:::', 'co2.kvo co2his(0ka) out of bounds:', 260
  print *, 'ERROR:::', 'co2.kvo co2his(0ka) out of bounds:', 401
  print *, 'ERROR:::', 't0 is beyond pCH4.dat range:', 3
  print *, 'ERROR:::', 'kdim for pCH4.dat is > MAXdimch4his', 3002
  print *, 'ERROR:::', 'pCH4.dat ch4his(0ka) out of bounds:', 399
  ! scalar sea level
  print *, '== sealevel'
  print *, 'init sealevel set to ', 0d0
  s = (270.25d0 - 280d0) * 16d0 / 87d0
  print *, 'warning you are using itypesealev==2, nivermc sealevSc calc with no NA, sealevel calc will be out to lunch'
  print *, 'kGR==0, NHscale += 0.05 for nivmerc sealevSc calc'
  print *, 'kEA==0: sealevSc (scalar mean) calc using rNHscale on NAvol =:', 1.38d0
  write(6, '("timeka, sealevSc, sea3(pCO2) contribution for ANT: ",F9.2,2(1X,F6.1))') -150d0/1000d0, s, s
  print *, 'init sealevel set to ', s
  v = 1500d0 * 2.5d9
  sl = s - v * 0.91d0 / 3.61059d14 * 1.38d0
  write(6, '("timeka, sealevSc, sea3(pCO2) contribution for ANT: ",F9.2,2(1X,F6.1))') -150d0/1000d0, sl, s
  print *, 'sl with ice', sl
  nm = 'ant.dat'
  print *, 'enter name of ', 'AnT -1*sealevel chronology'
  print *, 'about to open: ', nm
  d70 = 'ANT chronology for tests'
  print *, 'using 1.2*ANT sealev: ', d70
  print *, 'ntime, tAnt(ntime)', 4, 0d0
  print *, 'compsealevA->sealevSc now accounts for change in ocean area within grid,'
  print *, '  floating ice (both for ice vol and ocean area), and PD ice vol'
  print *, 'time, sealev, seaSH, Ant time ', -3000d0, -1.2d0*10d0, 10d0, -3d0
  print *, 'init sealevel set to ', -1.2d0*10d0
  print *, 'WARNING: itime > ntime in compsealevA, setting itime to ntime (probably 0ka)'
  print *, 'time, sealev, seaSH, Ant time ', 500d0, -1.2d0*0d0, 0d0, 0d0
  sl = -1.2d0*4d0 - 2.5d12 * 910d0 / ((3.61059d14 - 0d0 + 5d9) * 1000d0)
  print *, 'time, sealev, seaSH, Ant time ', -1400d0, sl, 4d0, -1d0
  print *, 'ERROR:::', 'ico2prop must be >0 for itypesealev==2, nivmerc'
  ! forcing report
  print *, '== forcing'
  print *, 'temmo(5,9,4)', 0d0, -2000d0
  print *, 'temmo(5,9,5)', 0d0, -2000d0
  print *, 'temmo(31,31,10)', 0d0, -2000d0
  delrad = 6d0 * log(190d0 / 300d0)
  delradsea = -60.5d0 * 2.0d0 / 121d0
  print *, 'delrad,#,co2,hfaca ', delrad - 0.5d0 + delradsea, 3, 190d0, 1.0d0
  p = 600d0
  x = 9d0 - log10(p)
  f = ((0.158d0 * x - 1.39d0) * x - 1.65d0) * x + 25.73d0
  print *, 'rpCH4, daradch4 ', p, f
  print *, 'delrad,#,co2,hfaca ', delrad + f - 0.5d0 + delradsea, 3, 190d0, 1.0d0
  print *, 'ch4 delrad', delrad + f
  print *, '1kyrHeinMax (hfac<0.5), 1kyr HeinwarmMIN (0.8-> >0.7), 5kyr non-Hein Min (>0.6);'
  print *, 'hfaca= 1 -MIN( 0.7, 0.25*SQRT(MAX(0.,-temmo(30,9,4))) ) S of GIN Seas'
  print *, 'temmo(5,9,4)', 0d0, -120000d0
  print *, 'iHeinCnt,ifHein: ', 8001, 0, -120000d0, dble(8001) * 100d0
  print *, 'iHeinCnt,ifHein: ', 8002, 0, -119900d0, dble(8002) * 100d0
  hfaca = ((0d0 - 280d0) / 90d0) * (1d0 - 0.7d0) + 1d0
  print *, 'delrad,#,co2,hfaca ', 0d0 - 0.5d0 + delradsea, 0, 0d0, hfaca
  print *, 'delrad,#,co2,hfaca ', 0d0 - 0.5d0 + delradsea, -1, 280d0, 1.0d0
  print *, 'delrad=-0.8*SQRT(MAX(-2*temmo(31,31,10)-temmo(30,8,4),0)) : ANT ocean off RF and S of GIN'
  print *, '***NO CO2 FORCING***'
  print *, '**CO2, VARNE prop to VOSTOK core.'
  print *, 'log, CO2 prop to VOSTOK core.'
  write(2, *) 'log, CO2 prop to VOSTOK core.'
  ! climate report
  print *, '== climsmb'
  print *, 'LISsq Temp/massbal config'
  print *, 'LISsq Clim grid check: ', 0.5d0 * 0.017453292519943295d0 * 572957.7951308233d0, &
       0.25d0 * 0.017453292519943295d0 * 572957.7951308233d0, 0.5d0 * 0.017453292519943295d0, &
       0.25d0 * 0.017453292519943295d0, 0.001d0 * 20d0 * 5000d0
  ! bed-temperature file
  print *, '== bedtfile'
  print *, 'T_rock written for ki= ', 1, 'at time', -1500d0
  nm = 'tbed.bin'
  print *, 'enter name of ', 'T_rock input file'
  print *, nm, ' is open as unformatted'
  print *, 'T_rock input passes dimension, bed scale check'
  print *, 'Tr read in complete for ki= ', 1
  print *, 'nip2,nin,njp2,njn: ', 162, 152, 162, 162
  print *, 'ninNTBZ,NTBZ: ', 17, 17
  print *, 'rinbedscale,RbedSCALE:', 1.21d0, 1.21d0
  print *, 'rinBEDTdepth,BEDTdepth:', 1000d0, 1000d0
  print *, 'rinbedscale,RbedSCALE:', 1.2100000000000002d0, 1.21d0
  print *, 'ERROR:::', 'ni,nj or BED mismatch for GF??.dat'
  print *, 'ERROR:::', 'IbedTversion mismatch, binary read error in inTbed0'
end program
