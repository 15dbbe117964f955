# One static library per source folder, with the folders it may depend on
# declared, and each folder's headers reachable only through its library.
#
# Headers are included by their path from the source root
# ("lists/core/play_list.h"), but the source root itself is on no include
# path. Each library gets a folder of its own under the build folder that holds
# a single link, <folder> -> the source folder, and that folder is its PUBLIC
# include directory. A target therefore finds the headers of its own folder and
# of the libraries it links (and of what they link PUBLIC), and no other: an
# include of an undeclared folder fails to compile, and a call into one fails to
# link.
#
# The declared dependencies are also written to include_rules.txt in the build
# folder, which the ctest check "include_rules" holds every #include against
# (tests/support/include_rules.sh): that check also sees an include that the
# build lets through only because another dependency links it PUBLIC, and it
# keeps Qt, GStreamer and GLib out of the core folders.

set(TANDEMIA_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include_roots)

# tandemia_include_root(<name> <path>...): makes the include folder <name>, in
# which each <path> (a folder or a single header, named from the source root)
# is a link to the source, and returns it in <name>_ROOT.
function(tandemia_include_root target)
  set(root ${TANDEMIA_INCLUDE_ROOTS}/${target})
  foreach(path ${ARGN})
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  set(${target}_ROOT ${root} PARENT_SCOPE)
endfunction()

# tandemia_folder_library(<target> <folder> [SUBFOLDERS <sub>...]
#                         [EXCLUDE <file>...]
#                         [PUBLIC <dep>...] [PRIVATE <dep>...])
# The .cpp and .h files of <folder> and of each <folder>/<sub> (not of the
# other sub-folders, nor the EXCLUDE files, named from <folder>) as a static
# library. A <dep> is another folder library or an outside target
# (Qt6::Widgets, PkgConfig::GST, ...). The folders of one library may include
# each other, and each of them may include what the library depends on.
function(tandemia_folder_library target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PUBLIC;PRIVATE;EXCLUDE;SUBFOLDERS")
  set(folders ${folder})
  foreach(sub ${arg_SUBFOLDERS})
    list(APPEND folders ${folder}/${sub})
  endforeach()
  set(sources "")
  foreach(path ${folders})
    file(GLOB found CONFIGURE_DEPENDS ${path}/*.cpp ${path}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(excluded ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${excluded})
  endforeach()
  tandemia_include_root(${target} ${folder})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${${target}_ROOT})
  target_link_libraries(${target} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY TANDEMIA_FOLDERS ${folders})
  set_property(GLOBAL PROPERTY TANDEMIA_PATHS_OF_${target} ${folders})
  foreach(path ${folders})
    set(siblings ${folders})
    list(REMOVE_ITEM siblings ${path})
    set_property(GLOBAL PROPERTY TANDEMIA_SIBLINGS_OF_${path} ${siblings})
    set_property(GLOBAL PROPERTY TANDEMIA_DEPENDS_OF_${path} ${arg_PUBLIC} ${arg_PRIVATE})
  endforeach()
endfunction()

# tandemia_write_include_rules(): include_rules.txt, one line per folder: the
# folder, then every folder it may include, as declared above: the other
# folders of its library, then those of its dependencies.
function(tandemia_write_include_rules)
  get_property(folders GLOBAL PROPERTY TANDEMIA_FOLDERS)
  set(text "")
  foreach(folder ${folders})
    get_property(siblings GLOBAL PROPERTY TANDEMIA_SIBLINGS_OF_${folder})
    get_property(depends GLOBAL PROPERTY TANDEMIA_DEPENDS_OF_${folder})
    set(line "${folder}")
    foreach(sibling ${siblings})
      string(APPEND line " ${sibling}")
    endforeach()
    foreach(dep ${depends})
      get_property(paths GLOBAL PROPERTY TANDEMIA_PATHS_OF_${dep})
      foreach(path ${paths})
        string(APPEND line " ${path}")
      endforeach()
    endforeach()
    string(APPEND text "${line}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/include_rules.txt "${text}")
endfunction()
