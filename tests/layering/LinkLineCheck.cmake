# Reads what the build runs to make TARGET (compile lines with their include
# folders, archive and link lines) and checks that no library of FORBIDDEN
# takes part: each library has an include folder of its own and an archive
# of its name, so both its headers and its code are seen. With EXPECT_FOUND
# the check is turned round (a target that must show them proves the check
# sees a library that is there).
#   cmake -DBUILD_DIR=... -DMAKE_PROGRAM=... -DTARGET=... -DFORBIDDEN="a;b" [-DEXPECT_FOUND=ON] -P LinkLineCheck.cmake
execute_process(COMMAND ${MAKE_PROGRAM} -C ${BUILD_DIR} -t commands ${TARGET}
  OUTPUT_VARIABLE commands RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR commands STREQUAL "")
  message(FATAL_ERROR "cannot read the build commands of ${TARGET}")
endif()
set(found)
foreach(lib ${FORBIDDEN})
  if(commands MATCHES "include/${lib}[ /]|lib${lib}\\.a")
    list(APPEND found ${lib})
  endif()
endforeach()
if(EXPECT_FOUND)
  if(NOT found)
    message(FATAL_ERROR "${TARGET} shows none of: ${FORBIDDEN}")
  endif()
  message(STATUS "${TARGET} builds with: ${found}")
elseif(found)
  message(FATAL_ERROR "${TARGET} builds with ${found}, a layer it must not stand on")
else()
  message(STATUS "${TARGET} builds without: ${FORBIDDEN}")
endif()
