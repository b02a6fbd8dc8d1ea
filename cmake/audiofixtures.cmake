# Real Ogg Vorbis and FLAC sounds for the decoder checks, made on the build
# host by sox from a sine (repeatable, without dither): sine440.ogg is 4 s of
# 440 Hz stereo at 44100 Hz, sine1000.flac 0.5 s of 1000 Hz mono 16-bit at
# 22050 Hz, both at half amplitude.
#
#   tallbell_sine_fixtures(TARGET DIRECTORY)   # a target that makes them in DIRECTORY
function(tallbell_sine_fixtures target dir)
  find_program(TALLBELL_SOX sox REQUIRED)
  add_custom_command(
    OUTPUT ${dir}/sine440.ogg ${dir}/sine1000.flac
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${TALLBELL_SOX} -R -D -n -r 44100 -c 2 ${dir}/sine440.ogg synth 4 sine 440 vol 0.5
    COMMAND ${TALLBELL_SOX} -R -D -n -r 22050 -b 16 -c 1 ${dir}/sine1000.flac synth 0.5 sine 1000 vol 0.5
    COMMENT "Making the Ogg Vorbis and FLAC test sounds"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${dir}/sine440.ogg ${dir}/sine1000.flac)
endfunction()
