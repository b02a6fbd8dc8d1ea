# Flags shared by every target of the program: strict warnings, no exceptions.
add_library(tallbell_flags INTERFACE)
target_compile_options(tallbell_flags INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wshadow -Wno-missing-field-initializers)
add_library(tallbell_noexcept INTERFACE)
target_compile_options(tallbell_noexcept INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
