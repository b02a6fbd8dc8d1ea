# Flags shared by every target of the program: strict warnings, no exceptions.
add_library(tallbell_flags INTERFACE)
target_compile_options(tallbell_flags INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wshadow -Wno-missing-field-initializers)
add_library(tallbell_noexcept INTERFACE)
target_compile_options(tallbell_noexcept INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
# NOTE: GCC 12 reports -Wrestrict for ordinary std::string concatenation at -O3
# (GCC bug 105329), which would break Release builds with -Werror.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tallbell_flags INTERFACE -Wno-restrict)
endif()
