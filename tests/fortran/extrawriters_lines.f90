! Reference lines of the snapshot and profile writers outside the schedule
! for the fixture of extrawriters_test.cpp: a domain of 5 x 5 cells of
! 2 x 1.5 degrees with its west, east, south and north edges at -10, 0, 40
! and 47.5, and one cell (1, 5), the first that a map snapshot writes, with
! the values below. Each unit holds what one writer's first call writes up to
! and including its first data line.
program extrawriters_lines
  implicit none
  real*8, parameter :: hd = 1234.5d0, h = 1000.25d0, hpo = -300.0d0, tb = -5.0d0, ts = -20.5d0
  real*8, parameter :: smelt = 0.25d0, saccu = 0.3d0, u1 = 123.4d0, v1 = -56.7d0, ub = 3.0d0, vb = 4.0d0
  real*8, parameter :: agd = -0.75d0, resid = 1.5d-3, d1 = 2.5d4, d2 = -7.0d0, gb = -0.0123d0
  real*8, parameter :: u2 = 100.6d0, v2 = -200.4d0, hfill = 12.7d0, wd = 10.0d0, hp = -250.0d0
  real*8, parameter :: w1 = 0.5d0, t1 = -30.0d0
  integer, parameter :: iagd = 1

  ! outhf, base channel 40
  write(40,'(I4,4(1X,I2))') 0, 0, 0, 2, 2
  write(40,*) 'NHEismint Hf fields'
  write(40,'(4(F8.3,1X),2(F6.3,1X),I3,1X,I3)') -10.0d0, 0.0d0, 40.0d0, 47.5d0, 2.0d0, 1.5d0, 5, 5
  write(40,'(A)') '#hd,H,hpd,Tb-Tpm,T_s,abl,acc,Uc(2),Vc(2),Vs,agd,iagd'
  write(40,'(2X,''time(years)= '',F14.1)') -15000.0d0
  write(40,'(3(F7.1,1X),3(F6.2,1X),F4.2,1X,3(F7.1,1X),F7.2,1X,I3)') hd, h, hpo - (h - hd), tb + 0.00087d0*h, &
      ts, smelt, saccu, u1, -v1, sqrt(ub*ub + vb*vb), agd, iagd
  ! outvf along row 5, base channel 41
  write(41,'(I4,4(1X,I2))') 0, 0, 0, 2, 2
  write(41,*) 'NHEISMINT3 transect'
  write(41,'(4(F8.3,1X),2(F6.3,1X),I3,1X,I2)') -10.0d0, 0.0d0, 40.0d0, 47.5d0, 2.0d0, 1.5d0, 5, 65
  write(41,'(A)') '#,x,z,u_+,v_+,w,T'
  write(41,'(2X,''time(years)= '',F14.1)') -15000.0d0
  write(41,'(5(E13.6,1X),F10.4)') 1*2.0d0*10000.0d0*1.0d0, hd - 0.0d0*h, u1, -v1, w1, t1 + 0.00087d0*0.0d0*h
  ! outresf, base channel 42
  write(42,'(I4,4(1X,I2))') 0, 0, 0, 2, 2
  write(42,*) 'NHEismint Hf fields'
  write(42,'(4(F8.3,1X),2(F6.3,1X),I3,1X,I3)') -10.0d0, 0.0d0, 40.0d0, 47.5d0, 2.0d0, 1.5d0, 5, 5
  write(42,'(A)') '#hd,H,T_b-Tpm,T_s,ablat,accum,Uc(2),Vc(2),Vs,agd,resid, d1,d2'
  write(42,'(2X,''time(years)= '',F14.1)') -15000.0d0
  write(42,'(2(F9.1,1X),2(F8.1,1X),F8.1,1X,F5.1,1X,3(F8.1,1X),F8.1,3(1X,E12.5))') hd, h, tb + 0.00087d0*h, &
      ts, smelt, saccu, u1, -v1, sqrt(ub*ub + vb*vb), agd, resid, d1, d2
  ! outhfs6, base channel 43
  write(43,'(2(I2,1X),E9.1)') 6, 3, 0.0d0
  write(43,'(2(I4,1X),4(F9.3,1X),2(F5.3,1X))') 5, 5, -10.0d0, 0.0d0, 40.0d0, 47.5d0, 2.0d0, 1.5d0
  write(43,'(A)') '#H,hp,U2,V2,Ub,Vb,Gb(cm/yr),Tb'
  write(43,'(2X,''time(years)= '',F14.1)') -15000.0d0
  write(43,'(F5.0,1X,F6.0,4(1X,F7.0),1X,F5.2,1X,F6.2)') h, hp, u2, -v2, ub, -vb, -100.0d0*gb, tb + 0.00087d0*h
  ! outhfs7, base channel 44
  write(44,'(2(I2,1X),E9.1)') 6, 3, 0.0d0
  write(44,'(2(I4,1X),4(F9.3,1X),2(F5.3,1X))') 5, 5, -10.0d0, 0.0d0, 40.0d0, 47.5d0, 2.0d0, 1.5d0
  write(44,'(A)') '#H,hp,Ub,Vb,Gb(cm/yr),Tb,hfill'
  write(44,'(2X,''time(years)= '',F14.1)') -15000.0d0
  write(44,'(F5.0,1X,F6.0,2(1X,F7.0),1X,F5.2,1X,F6.2,1X,I4)') h, hp, ub, -vb, -100.0d0*gb, tb + 0.00087d0*h, &
      int(hfill)
  ! outhfm, base channel 45: frozen bed from 75 m to 187.5 m
  write(45,'(4(F8.3,1X),2(F6.3,1X),2(I3,1X))') -10.0d0, 0.0d0, 40.0d0, 47.5d0, 2.0d0, 1.5d0, 5, 5
  write(45,'(A)') '#h, icethick, subglacmelt(cm/yr), T_b-Tpm, waterdepth,  depth_Pfrost*2, Tsurf; dt=20kyr'
  write(45,'(2X,''time(years)= '',F14.1)') -15000.0d0
  write(45,'(2(I4,1X),F5.1,1X,F6.2,3(1X,I4),1X,F5.1)') int(hd), int(h), -100.0d0*gb, &
      tb + 0.00087d0*(h + wd*(1.028d0/0.91d0)), int(wd), 75, 187, ts
  ! output2b on channel 46: sums 3 and 4, 7 iterations over 2 converged steps
  write(46,'(''mxcfl:'',E13.6,'' mxD: '',E13.6,'' masscon: '',F6.2,1X,F6.2,'' avc '',F4.1,'' noc '',I3)') &
      0.125d0, -1.0d20, abs(3.0d0 - 4.0d0)/sqrt(3.0d0*3.0d0 + 4.0d0*4.0d0)*100.0d0, 0.0d0, 7.0d0/2.0d0, 5
  write(46,'(''mxcfl:'',E13.6,'' mxD: '',E13.6,'' masscon: '',F6.2,1X,F6.2,'' avc '',F4.1,'' noc '',I3)') &
      -1.0d20, -1.0d20, 0.0d0, 0.0d0, 0.0d0, 0
end program
