# The web build (configured by scripts/web.sh through emcmake): the same targets the
# native build takes from pkg-config, made from the libraries scripts/web-libs.sh
# compiled for WebAssembly from Debian's source packages, and from the browser itself
# (WebGL 2 for OpenGL, Web Audio for OpenAL). Header-only libraries come from the
# host's Debian packages through a folder of links, so no other host header is seen.
set(TC_WEB_LIBS "" CACHE PATH "Folder of the web libraries (scripts/web-libs.sh prints it)")
if(NOT IS_DIRECTORY "${TC_WEB_LIBS}")
  message(FATAL_ERROR "TC_WEB_LIBS must name the folder scripts/web-libs.sh built (got \"${TC_WEB_LIBS}\")")
endif()

set(TC_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TC_HOST_HEADERS})
foreach(dir glm nlohmann CLI stb)
  if(NOT EXISTS ${TC_HOST_HEADERS}/${dir})
    file(CREATE_LINK /usr/include/${dir} ${TC_HOST_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

# tc_web_target(NAME LIBRARY_FOLDER_GLOB INCLUDE_SUBDIRS LIBS...)
function(tc_web_target name pattern)
  cmake_parse_arguments(W "" "" "INCLUDES;LIBS;OPTIONS" ${ARGN})
  file(GLOB dirs LIST_DIRECTORIES true "${TC_WEB_LIBS}/${pattern}")
  list(LENGTH dirs n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "one web library folder ${pattern} expected in ${TC_WEB_LIBS}, found ${n}")
  endif()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(incs)
  foreach(i ${W_INCLUDES})
    list(APPEND incs ${dirs}/include/${i})
  endforeach()
  set(libs)
  foreach(l ${W_LIBS})
    list(APPEND libs ${dirs}/lib/lib${l}.a)
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${incs}"
                                           INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${incs}"
                                           INTERFACE_LINK_LIBRARIES "${libs};${W_OPTIONS}")
endfunction()

tc_web_target(PkgConfig::SDL2 "sdl2-*" INCLUDES SDL2 LIBS SDL2)
tc_web_target(PkgConfig::BULLET "bullet-*" INCLUDES bullet LIBS BulletDynamics BulletCollision LinearMath)
tc_web_target(PkgConfig::SQLITE3 "sqlite-*" INCLUDES . LIBS sqlite3)
tc_web_target(PkgConfig::IMGUI "imgui-*" INCLUDES imgui LIBS imgui)
# WebGL 2 and Web Audio are the browser's; FFmpeg has no place in the page (the page's
# video element plays the intro film).
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::EPOXY PROPERTIES INTERFACE_LINK_LIBRARIES "-sMAX_WEBGL_VERSION=2;-sMIN_WEBGL_VERSION=2")
add_library(PkgConfig::OPENAL INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::OPENAL PROPERTIES INTERFACE_LINK_LIBRARIES "-lopenal")
add_library(PkgConfig::FFMPEG INTERFACE IMPORTED GLOBAL)
foreach(t glm::glm nlohmann_json::nlohmann_json Threads::Threads)
  add_library(${t} INTERFACE IMPORTED GLOBAL)
endforeach()
include_directories(SYSTEM ${TC_HOST_HEADERS} ${TC_HOST_HEADERS}/stb)
add_compile_definitions(TC_GL_HEADER=<GLES3/gl3.h>)

# The engine catches exceptions around every callback: the web build keeps them.
add_compile_options(-fexceptions)
# Its C++ library has the coroutine types under their pre-standard names only (see
# engine/routines/Routine.h), which the compiler warns about at each coroutine.
# A routine that starts itself again after its wait is not a recursion; this compiler
# takes it for one. (After -Wall, which the layers' own options bring.)
list(APPEND TC_WARNINGS -Wno-deprecated-experimental-coroutine -Wno-infinite-recursion)
add_link_options(-fexceptions)

# The game as a page: transport-cadet.js with its .wasm and .data (the content folder
# and the fonts, at the paths the game reads them from).
function(tc_web_page target)
  # The content folder is where the data package puts it.
  get_target_property(defs ${target} COMPILE_DEFINITIONS)
  list(FILTER defs EXCLUDE REGEX "^TC_CONTENT_DIR=")
  set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS ${defs} TC_CONTENT_DIR="/content")
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web -sUSE_SDL=0
    # Blocking calls of the game (the frame loop, the video, the flush of a save)
    # wait for the browser's promises.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sMAXIMUM_MEMORY=1073741824
    -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
    "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    "SHELL:--preload-file /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/content)
endfunction()
