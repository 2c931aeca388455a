# hokm_library(NAME [SOURCES a.cpp ...] [HEADERS c.h ...] [EXCLUDE b.cpp d.h ...]
#              [PUBLIC libs...] [PRIVATE libs...])
#
# One library of one folder of src/. Its sources are the folder's *.cpp (or
# the SOURCES given, with their headers and the HEADERS given; EXCLUDE leaves
# files, a source with its header, to another target of the folder).
# Its headers are reachable only through the library: each gets a link under
# build/include/NAME/<folder>/, and that root is the library's one public
# include directory. A target that includes a header of a library it does
# not link fails to build, so the layering of the tree holds by itself.
function(hokm_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
    set(headers)
    foreach(s ${ARG_SOURCES})
      string(REGEX REPLACE "\\.cpp$" ".h" h ${s})
      if(EXISTS ${dir}/${h})
        list(APPEND headers ${dir}/${h})
      endif()
    endforeach()
    foreach(h ${ARG_HEADERS})
      list(APPEND headers ${dir}/${h})
    endforeach()
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    foreach(x ${ARG_EXCLUDE})
      string(REGEX REPLACE "\\.cpp$" ".h" h ${x})
      list(REMOVE_ITEM sources ${dir}/${x})
      list(REMOVE_ITEM headers ${dir}/${h})
    endforeach()
  endif()

  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${dir})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(h ${headers})
    get_filename_component(base ${h} NAME)
    file(CREATE_LINK ${h} ${root}/${folder}/${base} SYMBOLIC)
  endforeach()

  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()
