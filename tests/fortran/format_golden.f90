! Reference records for the formatted and list-directed text tests: writes
! every case below to a sequential formatted file with gfortran's own run
! time, reads the file back byte for byte and prints the records, together
! with the format and the items, to the golden data file.
!
! usage: format_golden OUTFILE [NRANDOM]
!   NRANDOM: number of random F/E/G/I cases (default 600; a large number
!   makes a thorough one-off check, the committed file uses the default)
!
! Data file layout, one case after the other:
!   W <format>            a formatted write; L  a list-directed write
!   R <format>            a formatted read
!   r <16 hex digits>     a real item (its 64-bit pattern)
!   i <integer>           an integer item
!   t <text>|             a text item (up to the final '|')
!   l <line>|             (reads) an input line
!   k r / k i / k t <n>   (reads) the kind of each item read
!   v r <hex> / v i <n> / v t <text>|   (reads) the value read
!   e <message>           (reads) gfortran reported an error
!   o <record>|           (writes) one output record
!   .                     end of the case
program format_golden
  use, intrinsic :: ieee_arithmetic
  implicit none
  integer, parameter :: dp = kind(1d0)
  integer, parameter :: ug = 10, us = 20
  character(len=*), parameter :: scratch = 'format_golden.tmp'
  character(len=200) :: fm
  character(len=4096) :: outfile
  character(len=32) :: arg
  integer :: nrandom
  real(dp) :: nan, pinf, ninf, nzero, sub
  real(dp) :: a7(7), big(40)
  integer :: k
  integer(8) :: seed
  ! input lines of the read case being built, with their lengths
  character(len=200) :: pending(10)
  integer :: plen(10), npending = 0

  call get_command_argument(1, outfile)
  nrandom = 600
  call get_command_argument(2, arg)
  if (len_trim(arg) > 0) read(arg, *) nrandom
  open(ug, file=trim(outfile), status='replace', action='write')

  nan = ieee_value(1d0, ieee_quiet_nan)
  pinf = ieee_value(1d0, ieee_positive_inf)
  ninf = ieee_value(1d0, ieee_negative_inf)
  nzero = sign(0d0, -1d0)
  sub = nearest(0d0, 1d0)
  a7 = [(k * 1.5d0, k = 1, 7)]

  ! ---- I ---------------------------------------------------------------
  call wi('(I3)', [-5, 0, -99, -100, 1000, 999, 7])
  call wi('(I1)', [0, 9, 10, -1])
  call wi('(I11)', [huge(1), -huge(1) - 1])
  call wi('(I10)', [-huge(1) - 1])
  call wi('(I3.2)', [-5, 0, 7, 123])
  call wi('(I3.0)', [0, 1, -1])
  call wi('(I4.4)', [-5, 5])
  call wi('(2I3)', [1, 2, 3])
  call wi('(4I4)', [1, 2, 3, 4, 5, 6])
  call wi('(321I1)', [1, 2, 0, 3, 9])
  call wi('(I4,4(1X,I2))', [0, 0, 0, 2, 2])
  call wi('(''#'',16(1X,I4))', [(k, k = 1, 20)])

  ! ---- F ---------------------------------------------------------------
  call wr('(F4.2)', [0.125d0, 0.375d0, 0.625d0, -0.125d0, -0.5d0, 0.5d0])
  call wr('(F3.0)', [2.5d0, 3.5d0, -2.5d0, 0.5d0, -0.5d0, 0d0, nzero, -0.4d0])
  call wr('(F2.0)', [0.5d0, 1.5d0, -0.4d0, 0d0, 9.5d0])
  call wr('(F1.0)', [0.4d0, 0d0, 1d0, nzero])
  call wr('(F5.2)', [-0.001d0, nzero, -0.004d0, -0.005d0, 0.005d0, 99.995d0, 99.994d0, -9.995d0])
  call wr('(F6.2)', [0.005d0, 0.015d0, 0.025d0, 1.005d0, -1.005d0, 2.675d0])
  call wr('(F3.1)', [-0.01d0, 0d0, nzero, 9.95d0, -0.05d0])
  call wr('(F2.1)', [0.5d0, 0d0, -0.04d0, 0.04d0, 1d0])
  call wr('(F4.1)', [-0.05d0, -0.25d0, -0.35d0, 0.25d0])
  call wr('(F7.5)', [0.3d0, 25d0, 9.999995d0, -0.00001d0, 0.000005d0])
  call wr('(F14.1)', [-12000d0, 125d0, 1d13, -1d12, 1d14])
  call wr('(F30.2)', [1d20, -1d20, 123456789012345678d0])
  call wr('(F10.2)', [1d20, sub, -sub])
  call wr('(F9.0)', [-21000d0, 0.5d0, 1.5d0, 123456789d0, 1234567890d0])
  call wr('(F12.8)', [1d0 / 3d0, -2d0 / 3d0, 123.45678901d0])
  call wr('(F5.1)', [nan, pinf, ninf, -nan])
  call wr('(F3.1)', [nan, pinf, ninf])
  call wr('(F2.1)', [nan, pinf, ninf])
  call wr('(F4.1)', [nan, pinf, ninf])
  call wr('(F7.1)', [pinf, ninf])
  call wr('(F8.1)', [pinf, ninf])
  call wr('(F9.1)', [pinf, ninf])
  call wr('(7F6.1)', a7)
  call wr('(F6.1,18(1X,F7.3))', [(k * 0.37d0, k = 1, 19)])

  ! ---- E ---------------------------------------------------------------
  call wr('(E10.3)', [0d0, nzero, 1d100, 1d-100, -1d-100, 1d-99, 0.99949d-99, 1.5d0, -1.5d0])
  call wr('(E9.3)', [-1d-100, 1.5d0, -1.5d0, 1d5])
  call wr('(E8.3)', [1.5d0, -1.5d0])
  call wr('(E7.3)', [1.5d0])
  call wr('(E10.3)', [9.9996d0, 9.9995d0, 0.99995d0, 0.125d0, 0.1255d0, sub, huge(1d0), tiny(1d0)])
  call wr('(E10.3)', [nan, ninf, pinf])
  call wr('(E4.1)', [nan, ninf, pinf])
  call wr('(E8.1)', [1d100, 0d0, -0.05d0])
  call wr('(E7.1)', [1d100])
  call wr('(E6.1)', [1d100])
  call wr('(E9.1)', [0d0, nzero, 0.15d0, 0.25d0, 0.35d0])
  call wr('(E12.5)', [1234.5678d0, -1d-5, 1d300, -1d-300])
  call wr('(E13.6)', [3.14159265358979d0, -2.5d-8, 1d99, 1d-99, 9.9999995d99])
  call wr('(E15.7)', [1d308, -1.7976931348623157d308, sub])
  call wr('(E11.4)', [1d-5, 12345.5d0])
  call wr('(E12.4E3)', [1.5d200, 1.5d0, -1.5d-200])
  call wr('(E12.3E1)', [1d5, 1d15, 1d-9, 1d-10])
  call wr('(E12.3E4)', [1d15, -1d-300])
  call wr('(E12.3E2)', [1d150, 1d99])
  call wr('(5(E13.6,1X),F10.4)', [(k * 1.25d3, k = 1, 12)])

  ! ---- G ---------------------------------------------------------------
  call wr('(G10.3)', [0d0, nzero, 9.9999d0, 999.6d0, 999.4d0, 999.5d0, 998.5d0, 1000d0])
  call wr('(G10.3)', [0.1d0, 0.09999d0, 0.09995d0, 0.099949d0, 0.1d0 - 2d0**(-56), 1d0, 10d0, 100d0])
  call wr('(G10.3)', [nan, pinf, ninf, sub, 1d300, -1d300])
  call wr('(G11.4)', [1d-5, nan, ninf, 12345.6d0, 1234.56d0, 0.1d0, -0.0999999d0, 99999.4d0])
  call wr('(G11.4)', [9999.4d0, 9999.5d0, 9999.51d0, 0.025d0, 0.02d0, 7d0, -7d0, 0.5d0])
  call wr('(G11.3)', [1d300, 1d-300, 0.09996d0, 999.5d0, 0.0d0, 12.345d0, 1.2345d6])
  call wr('(G3.1)', [0d0, pinf, nan])
  call wr('(G4.1)', [0d0, pinf, ninf])
  call wr('(G5.1)', [0d0, 0.5d0, 9.6d0])
  call wr('(G6.1)', [0d0, 9.6d0, 0.95d0, 0.96d0])
  call wr('(G10.1)', [nzero, 0.95d0, 0.96d0, 0.94d0, 9.5d0, 10.5d0])
  call wr('(G12.4E3)', [1d15, 0d0, 123.4d0])
  call wr('(G9.3E1)', [10000d0, 0.1d0, 1d-10])
  call wr('(G25.17)', [1d0, 0.1d0, 1d17, 1d16])
  call wr('(3(1X,G11.3))', [0.001d0, 1d0, 1d3, 1d4, -55.55d0])
  call wr('(4(G11.4,1X),F4.2)', [0.02d0, 1d-3, 2d-3, 2d-3, 1.9d0])

  ! ---- A, X, texts, slashes, groups and reversion -----------------------
  fm = '(A5,"|",A,"|",A2,"|")'
  call head('W'); call item_t('ab'); call item_t('cde'); call item_t('xyz')
  call open_out(); write(us, trim(fm)) 'ab', 'cde', 'xyz'; call close_out()
  fm = '(A)'
  call head('W'); call item_t(''); call open_out(); write(us, trim(fm)) ''; call close_out()
  fm = '(A3)'
  call head('W'); call item_t(''); call open_out(); write(us, trim(fm)) ''; call close_out()
  fm = '(1X,"#",A,"#")'
  call head('W'); call item_t('notes   '); call open_out(); write(us, trim(fm)) 'notes   '; call close_out()
  fm = '(A,2I6)'
  call head('W'); call item_t('total: '); call item_i(12); call item_i(-7)
  call open_out(); write(us, trim(fm)) 'total: ', 12, -7; call close_out()
  call wr('("tym, ",F9.0)', [-125000d0])
  call wr('(''icedyn start: SSA: -DSSAcritU: '',(F5.1,1X),''m/yr'')', [30d0])
  call wr('(''it''''s'',"say ""hi""")', [real(dp) ::])
  call wr('("x",/,"y")', [real(dp) ::])
  call wr('("x",I2,"y")', [real(dp) ::])
  call wr('()', [real(dp) ::])
  call wr('(A)', [real(dp) ::])
  call wr('(/)', [real(dp) ::])
  call wr('(3X,"t",2X)', [real(dp) ::])
  call wi('("a=",I2," b=",I2," end")', [1])
  call wi('("a=",I2," b=",I2," end")', [1, 2])
  call wi('("a=",I2," b=",I2," end")', [1, 2, 3])
  call wr('(F5.0,1X)', [1d0, 2d0])
  call wr('(F5.1)', [1d0, 2d0, 3d0])
  call wi('(I2,/)', [1])
  call wi('(I2,/)', [1, 2])
  call wi('(2/,I1)', [1])
  call wi('(I1,3/)', [1])
  call wi('(I1,2X,/,I1)', [1, 2])
  call wi('(I2,3X)', [5])
  call wi('(I2,3X,"|")', [5])
  call wi('(X,I1)', [1])
  call wi('(I2,2X)', [1, 2])
  call wi('(2(I2),I3)', [1, 2, 3, 4, 5])
  call wi('(2(2(I1,"a"),"b"),"c")', [1, 2, 3, 4, 5, 6])
  call wi('(I2,(1X,I3),2(1X,I1))', [1, 2, 3, 4, 5, 6, 7])
  call wi('(1X,I1,/,2X,I1,3(1X,I2))', [(k, k = 1, 11)])
  call wir('(I2,2(1X,F5.1))', 1, a7)
  call wir('(I2,2(1X,F5.1),"|")', 1, a7)
  call wir('(1X, I2 , 2 ( 1X , F6.2 ) )', 3, [1.5d0, 2.5d0])
  call wir('(i2,1x,f5.2,1x,e9.2,1x,g9.2)', 4, [1.5d0, 2.5d0, 3.5d0])
  call wir('(I2,1X,F5.2,1X,F4.2,1X,F7.2,F6.3,7F6.1,1X,F6.1,1X,4F8.1,2F7.1,I6,F6.1,F7.1)', 1, &
           [(k * 1.1d0, k = 1, 17)])
  fm = '(2(I2,1X),F7.1,''   N_st, NTZ, tym'')'
  call head('W'); call item_i(1); call item_i(2); call item_r(-2.5d4)
  call open_out(); write(us, trim(fm)) 1, 2, -2.5d4; call close_out()
  fm = '(''mxcfl:'',E13.6,'' mxD: '',E13.6,'' masscon: '',F6.2,1X,F6.2,'' avc '',F4.1,'' noc '',I3)'
  call head('W'); call item_r(0.85d0); call item_r(1d3); call item_r(99.5d0); call item_r(-0.25d0)
  call item_r(3.5d0); call item_i(12)
  call open_out(); write(us, trim(fm)) 0.85d0, 1d3, 99.5d0, -0.25d0, 3.5d0, 12; call close_out()
  fm = '(2(F7.1,1X),F5.2,1X,2(F6.0,1X),F7.2,1X,I1,3(1X,F6.2),1X,F4.2)'
  call head('W')
  do k = 1, 6
    call item_r(k * 11.125d0)
  end do
  call item_i(3)
  do k = 1, 4
    call item_r(k * 0.5d0)
  end do
  call open_out(); write(us, trim(fm)) (k * 11.125d0, k = 1, 6), 3, (k * 0.5d0, k = 1, 4); call close_out()

  ! ---- random sweeps of F, E, G and I -----------------------------------
  seed = 20240611_8
  do k = 1, nrandom
    call random_case(seed)
  end do
  do k = 1, 150
    call tie_case(seed)
  end do

  ! ---- list-directed writes ---------------------------------------------
  call head('L'); call open_out(); write(us, *); call close_out()
  call head('L'); call item_t(''); call open_out(); write(us, *) ''; call close_out()
  call lint([1])
  call lint([1, 2, -3, 0, huge(1), -huge(1) - 1, 100000, -99999])
  call lreal([1d0, 0.1d0, nzero, 0d0, 1d15, 1d16, 1d17, 0.01d0, 2.5d0])
  call lreal([1d20, 1d-20, 1d100, 1d-100, 1d300, -1d-310, huge(1d0), tiny(1d0), sub])
  call lreal([nan, pinf, ninf, 123456789.123d0, 0.099999999999999992d0, -1d0 / 3d0])
  call lreal([0.1d0 - 2d0**(-56), nearest(1d17, -1d0), nearest(1d17, 1d0), 99999999999999998d0, &
              0.09999999999999999167d0, 9.9999999999999999d16, -12000d0, 2d0 / 3d0, 1d-5])
  do k = 1, 40
    big(k) = (-1)**k * 3.7d0**(k - 20)
  end do
  call lreal(big)
  call head('L'); call item_t('abc'); call item_i(1); call item_t('def'); call item_t('ghi')
  call item_r(2.5d0); call item_t('x')
  call open_out(); write(us, *) 'abc', 1, 'def', 'ghi', 2.5d0, 'x'; call close_out()
  call head('L'); call item_t('a'); call item_t('b'); call open_out(); write(us, *) 'a', 'b'; call close_out()
  call head('L'); call item_t('ERROR:::'); call item_t('bad thing  '); call item_i(887)
  call open_out(); write(us, *) 'ERROR:::', 'bad thing  ', 887; call close_out()
  call head('L'); call item_i(3); call item_r(-0.5d0); call item_i(4); call item_t(' t ')
  call open_out(); write(us, *) 3, -0.5d0, 4, ' t '; call close_out()
  call head('L'); call item_r(1d0); call item_t('')
  call item_t('z'); call open_out(); write(us, *) 1d0, '', 'z'; call close_out()

  ! ---- formatted reads --------------------------------------------------
  call rr('(F14.1)', '125')
  call rr('(F14.1)', '125.')
  call rr('(F14.1)', '125.0    999')
  call rr('(F14.1)', '  1 2 5')
  call rr('(F14.1)', '')
  call rr('(F14.1)', '              ')
  call rr('(F14.1)', '   -')
  call rr('(F14.1)', '   +    ')
  call rr('(F14.1)', '1.5e3')
  call rr('(F14.1)', '1.5 e 3')
  call rr('(F14.1)', '1.5d3')
  call rr('(F14.1)', '1.5D-3')
  call rr('(F14.1)', '1.5q3')
  call rr('(F14.1)', '1.5+3')
  call rr('(F14.1)', '1-3')
  call rr('(F14.1)', '.5-1')
  call rr('(F14.1)', '1.5e3 4')
  call rr('(F14.1)', '1.5-  3')
  call rr('(F14.1)', '15e')
  call rr('(F14.1)', '1e ')
  call rr('(F14.1)', '1.5e+')
  call rr('(F14.1)', '1.5-')
  call rr('(F14.1)', '1e999')
  call rr('(F14.1)', '1e-400')
  call rr('(F14.1)', '1e9999')
  call rr('(F14.1)', '1e10000')
  call rr('(F14.1)', 'abc')
  call rr('(F14.1)', '1.2.3')
  call rr('(F14.1)', '1e5e5')
  call rr('(F14.1)', '.')
  call rr('(F14.1)', '-.')
  call rr('(F14.1)', 'e5')
  call rr('(F14.1)', '-e5')
  call rr('(F14.1)', '++1')
  call rr('(F14.1)', 'e')
  call rr('(F14.1)', '- 1')
  call rr('(F14.1)', '-0')
  call rr('(F14.1)', '1,5')
  call rr('(F14.1)', char(9) // '12')
  call rr('(F14.1)', 'NaN')
  call rr('(F14.1)', '-nan')
  call rr('(F14.1)', 'nan(1)')
  call rr('(F14.1)', 'nan ()')
  call rr('(F14.1)', 'nan( )')
  call rr('(F14.1)', 'nan x')
  call rr('(F14.1)', 'Inf')
  call rr('(F14.1)', '- inf')
  call rr('(F14.1)', 'inf()')
  call rr('(F14.1)', '-Infinity')
  call rr('(F14.1)', 'INFINITYx')
  call rr('(F14.1)', 'infx')
  call rr('(F14.1)', 'in')
  call rr('(F14.1)', 'i n f')
  call rr('(F8.1)', 'infinityx')
  call rr('(F3.1)', '12345')
  call rr('(F8.3)', '12345678')
  call rr('(F5.2)', '1e2')
  call rr('(F5.2)', ' 1 e2')
  call rr('(F2.1)', '-5')
  call rr('(F4.1)', '1.5e3')
  call rr('(F25.0)', '0.1000000000000000055511151231257827')
  call rr('(F25.3)', '9007199254740993')
  call rr('(15X,F14.1)', '  time(years)=        -12000.0')
  call rr('(15X,F14.1)', 'time(years)= -12000.0')
  call rr('(E12.4)', '  0.1250E+02')
  call rr('(G11.4)', '  12.50    ')
  call rr('(F7.2,F7.2)', '   1.5    2.5')
  call rr('(F7.2,F7.2)', '1.5,2.5')
  call rr('(2F4.1)', '  15  25')
  call rr('(F4.1,2X,F4.1)', '  15xx  25')
  call ri('(I1)', '1')
  call ri('(I1)', ' ')
  call ri('(I1)', '12')
  call ri('(I1)', '')
  call ri('(I1)', '-')
  call ri('(I1)', 'x')
  call ri('(I2)', '- ')
  call ri('(I5)', '-')
  call ri('(I5)', '-    ')
  call ri('(I5)', '+ ')
  call ri('(I5)', ' -1 2')
  call ri('(I5)', '+12')
  call ri('(I5)', '1.5')
  call ri('(I5)', '1e2')
  call ri('(I5)', '- 3')
  call ri('(I5)', '3-')
  call ri('(I5)', '1,2')
  call ri('(I3)', char(9) // '12')
  call ri('(I12)', '2147483647')
  call ri('(I12)', '2147483648')
  call ri('(I12)', '-2147483648')
  call ri('(I12)', '-2147483649')
  call ri('(I20)', '99999999999999999999')
  call ri('(5X,I2)', 'abcde12')
  call ri('(3I1)', '1 3')
  call ri('(321I1)', '0123')
  call ri('(I2,I2)', ' 1 2 3')
  call ra('(A)', 'abc', 8)
  call ra('(A)', 'abcdefghijk', 8)
  call ra('(A)', 'a,b c', 8)
  call ra('(A)', '', 8)
  call ra('(A)', 'abc       ', 8)
  call ra('(A10)', 'abc', 8)
  call ra('(A10)', 'abcdefghijk', 8)
  call ra('(A10)', 'abcdefghi', 8)
  call ra('(A10)', 'abc       ', 8)
  call ra('(A4)', 'abcdefghijk', 8)
  call ra('(A4)', 'ab', 8)
  call ra('(3X,A)', 'abcdefghijk', 8)
  call ra('(3X,A)', 'ab', 8)
  call ra('(A)', 'a file name with blanks and a long tail ...............', 40)
  ! several records
  fm = '(I2)'
  call head('R'); call line(' 1 2 3'); call line(' 4 5 6'); call line(' 7 8 9')
  call kind_i(); call kind_i(); call kind_i()
  call read_ints(3)
  fm = '(I2,2(1X,I1))'
  call head('R'); call line(' 1 2 3'); call line(' 4 5 6'); call line(' 7 8 9')
  do k = 1, 5
    call kind_i()
  end do
  call read_ints(5)
  fm = '(I2/I2/I2/I2)'
  call head('R'); call line(' 1 2 3'); call line(' 4 5 6'); call line(' 7 8 9')
  call kind_i(); call kind_i(); call kind_i()
  call read_ints(3)
  fm = '(I2,I2/)'
  call head('R'); call line(' 1 2 3')
  call kind_i(); call kind_i()
  call read_ints(2)
  fm = '(I2)'
  call head('R')
  call kind_i()
  call read_ints(1)
  fm = '(I2,/,I2)'
  call head('R'); call line(' 1'); call line('')
  call kind_i(); call kind_i()
  call read_ints(2)

  close(ug)

contains

  subroutine head(tag)
    character(len=*), intent(in) :: tag
    if (tag == 'L') then
      write(ug, '(A)') 'L'
    else
      write(ug, '(A)') tag // ' ' // trim(fm)
    end if
  end subroutine

  subroutine item_r(x)
    real(dp), intent(in) :: x
    write(ug, '(A,Z16.16)') 'r ', x
  end subroutine

  subroutine item_i(i)
    integer, intent(in) :: i
    write(ug, '(A,I0)') 'i ', i
  end subroutine

  subroutine item_t(s)
    character(len=*), intent(in) :: s
    write(ug, '(A)') 't ' // s // '|'
  end subroutine

  subroutine open_out()
    open(us, file=scratch, status='replace', form='formatted', action='write')
  end subroutine

  ! Copies the records of the scratch file into the data file.
  subroutine close_out()
    character(len=:), allocatable :: buf
    integer :: n, p, st
    close(us)
    open(us, file=scratch, access='stream', form='unformatted', action='read', status='old')
    inquire(us, size=n)
    allocate(character(len=n) :: buf)
    if (n > 0) read(us) buf
    close(us, status='delete')
    st = 1
    do p = 1, n
      if (buf(p:p) == char(10)) then
        write(ug, '(A)') 'o ' // buf(st:p - 1) // '|'
        st = p + 1
      end if
    end do
    write(ug, '(A)') '.'
  end subroutine

  subroutine wr(f, r)
    character(len=*), intent(in) :: f
    real(dp), intent(in) :: r(:)
    integer :: q
    fm = f
    call head('W')
    do q = 1, size(r)
      call item_r(r(q))
    end do
    call open_out()
    if (size(r) == 0) then
      write(us, f)
    else
      write(us, f) r
    end if
    call close_out()
  end subroutine

  subroutine wi(f, iv)
    character(len=*), intent(in) :: f
    integer, intent(in) :: iv(:)
    integer :: q
    fm = f
    call head('W')
    do q = 1, size(iv)
      call item_i(iv(q))
    end do
    call open_out()
    write(us, f) iv
    call close_out()
  end subroutine

  subroutine wir(f, i, r)
    character(len=*), intent(in) :: f
    integer, intent(in) :: i
    real(dp), intent(in) :: r(:)
    integer :: q
    fm = f
    call head('W')
    call item_i(i)
    do q = 1, size(r)
      call item_r(r(q))
    end do
    call open_out()
    write(us, f) i, r
    call close_out()
  end subroutine

  subroutine lint(iv)
    integer, intent(in) :: iv(:)
    integer :: q
    call head('L')
    do q = 1, size(iv)
      call item_i(iv(q))
    end do
    call open_out()
    write(us, *) iv
    call close_out()
  end subroutine

  subroutine lreal(r)
    real(dp), intent(in) :: r(:)
    integer :: q
    call head('L')
    do q = 1, size(r)
      call item_r(r(q))
    end do
    call open_out()
    write(us, *) r
    call close_out()
  end subroutine

  ! Park-Miller minimal standard generator: uniform in (0, 1).
  real(dp) function uniform(s)
    integer(8), intent(inout) :: s
    s = mod(s * 48271_8, 2147483647_8)
    uniform = real(s, dp) / 2147483647d0
  end function

  integer function pick(s, lo, hi)
    integer(8), intent(inout) :: s
    integer, intent(in) :: lo, hi
    pick = lo + int(uniform(s) * (hi - lo + 1))
    if (pick > hi) pick = hi
  end function

  ! One value in a random F, E, G or I field: of a random magnitude, or
  ! next to a power of ten or to a bound where G changes its form.
  subroutine random_case(s)
    integer(8), intent(inout) :: s
    integer :: w, d, kind, q
    real(dp) :: x
    character(len=40) :: f
    kind = pick(s, 1, 4)
    w = pick(s, 1, 24)
    d = pick(s, 1, min(w, 12))
    q = pick(s, -12, 14)
    select case (pick(s, 1, 6))
    case (1, 2)
      x = uniform(s) * 10d0**q
    case (3)
      x = anint(uniform(s) * 10d0**pick(s, 0, 6))
    case (4)
      x = nearest(10d0**q, real(pick(s, 0, 1) * 2 - 1, dp))
    case (5)
      ! 10^q - 0.5 x 10^(q-d) and its neighbours
      x = 10d0**q - 0.5d0 * 10d0**(q - d)
      x = x + pick(s, -1, 1) * spacing(x)
    case default
      x = 10d0**q
    end select
    if (pick(s, 0, 1) == 0) x = -x
    select case (kind)
    case (1)
      d = pick(s, 0, min(w, 10))
      write(f, '("(F",I0,".",I0,")")') w, d
    case (2)
      write(f, '("(E",I0,".",I0,")")') w, d
    case (3)
      write(f, '("(G",I0,".",I0,")")') w, d
    case default
      write(f, '("(I",I0,")")') w
      call wi(trim(f), [int(sign(min(abs(x), 2d9), x))])
      return
    end select
    call wr(trim(f), [x])
  end subroutine

  ! A value that lies exactly halfway between two candidates of its field.
  subroutine tie_case(s)
    integer(8), intent(inout) :: s
    integer :: d, kind, w
    real(dp) :: x
    character(len=40) :: f
    d = pick(s, 0, 4)
    x = real(2 * pick(s, 0, 2000) + 1, dp) / 2d0**(d + 1)
    if (pick(s, 0, 1) == 0) x = -x
    kind = pick(s, 1, 3)
    w = 12
    select case (kind)
    case (1)
      write(f, '("(F",I0,".",I0,")")') w, d
    case (2)
      write(f, '("(E",I0,".",I0,")")') w, max(d, 1)
    case default
      write(f, '("(G",I0,".",I0,")")') w, max(d, 1)
    end select
    call wr(trim(f), [x])
  end subroutine

  ! ---- reads ----
  subroutine line(text)
    character(len=*), intent(in) :: text
    write(ug, '(A)') 'l ' // text // '|'
    npending = npending + 1
    pending(npending) = text
    plen(npending) = len(text)
  end subroutine

  subroutine kind_i()
    write(ug, '(A)') 'k i'
  end subroutine

  ! Writes the input lines of the current case, trailing blanks included,
  ! into the scratch file and opens it for reading.
  subroutine lines_to_scratch()
    integer :: q
    open(us, file=scratch, status='replace', form='formatted', action='write')
    do q = 1, npending
      write(us, '(A)') pending(q)(1:plen(q))
    end do
    close(us)
    open(us, file=scratch, status='old', form='formatted', action='read')
    npending = 0
  end subroutine

  subroutine report(ios, msg)
    integer, intent(in) :: ios
    character(len=*), intent(in) :: msg
    if (ios < 0) then
      write(ug, '(A)') 'e End of file'
    else
      write(ug, '(A)') 'e ' // trim(msg)
    end if
  end subroutine

  subroutine rr(f, text)
    character(len=*), intent(in) :: f, text
    real(dp) :: x
    integer :: ios
    character(len=200) :: msg
    fm = f
    call head('R')
    call line(text)
    write(ug, '(A)') 'k r'
    call lines_to_scratch()
    x = -999d0
    read(us, f, iostat=ios, iomsg=msg) x
    if (ios /= 0) then
      call report(ios, msg)
    else
      write(ug, '(A,Z16.16)') 'v r ', x
    end if
    close(us, status='delete')
    write(ug, '(A)') '.'
  end subroutine

  subroutine ri(f, text)
    character(len=*), intent(in) :: f, text
    integer :: n, q
    fm = f
    call head('R')
    call line(text)
    n = 1
    if (f == '(3I1)' .or. f == '(321I1)') n = 3
    if (f == '(I2,I2)') n = 2
    do q = 1, n
      call kind_i()
    end do
    call read_ints(n)
  end subroutine

  subroutine ra(f, text, len)
    character(len=*), intent(in) :: f, text
    integer, intent(in) :: len
    character(len=len) :: v
    integer :: ios
    character(len=200) :: msg
    fm = f
    call head('R')
    call line(text)
    write(ug, '(A,I0)') 'k t ', len
    call lines_to_scratch()
    v = repeat('#', len)
    read(us, f, iostat=ios, iomsg=msg) v
    if (ios /= 0) then
      call report(ios, msg)
    else
      write(ug, '(A)') 'v t ' // v // '|'
    end if
    close(us, status='delete')
    write(ug, '(A)') '.'
  end subroutine

  ! Reads n integers with the current format from the lines given to the
  ! case.
  subroutine read_ints(n)
    integer, intent(in) :: n
    integer :: v(8), ios, q
    character(len=200) :: msg
    call lines_to_scratch()
    v = -999
    read(us, trim(fm), iostat=ios, iomsg=msg) v(1:n)
    if (ios /= 0) then
      call report(ios, msg)
    else
      do q = 1, n
        write(ug, '(A,I0)') 'v i ', v(q)
      end do
    end if
    close(us, status='delete')
    write(ug, '(A)') '.'
  end subroutine

end program
