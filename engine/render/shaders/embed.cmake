# The GLSL files of this folder are compiled into the program as string constants of
# one generated source file, so nothing is read from disk at run time and the desktop,
# phone and web builds draw with the same text. engine/render/ShaderSources.h declares
# them: mesh.vert becomes kMeshVertex, sky.frag kSkyFragment, water_waves.glsl
# kWaterWavesGlsl. The files hold what GLSL 3.30 core and GLSL ES 3.00 both accept,
# without a version line (the renderer puts the context's own first).
#
# Included from a CMakeLists.txt it defines tc_embed_shaders(target); run with
# cmake -P it writes the generated file (OUT, from the |-separated SOURCES).

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(TC_SHADER_DIR ${CMAKE_CURRENT_LIST_DIR})
  function(tc_embed_shaders target)
    file(GLOB shaders CONFIGURE_DEPENDS ${TC_SHADER_DIR}/*.vert ${TC_SHADER_DIR}/*.frag ${TC_SHADER_DIR}/*.glsl)
    list(SORT shaders)
    string(REPLACE ";" "|" joined "${shaders}")
    set(out ${CMAKE_BINARY_DIR}/generated/ShaderSources.cpp)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DSOURCES=${joined} -P ${TC_SHADER_DIR}/embed.cmake
      DEPENDS ${shaders} ${TC_SHADER_DIR}/embed.cmake
      COMMENT "Embedding the shaders"
      VERBATIM)
    target_sources(${target} PRIVATE ${out})
  endfunction()
  return()
endif()

string(REPLACE "|" ";" sources "${SOURCES}")
set(text "// Generated from engine/render/shaders/ by embed.cmake: edit the shader files.\n")
string(APPEND text "#include \"engine/render/ShaderSources.h\"\n\nnamespace tc::shaders {\n")
foreach(file ${sources})
  get_filename_component(stem ${file} NAME_WE)
  get_filename_component(ext ${file} LAST_EXT)
  if(ext STREQUAL ".vert")
    set(kind Vertex)
  elseif(ext STREQUAL ".frag")
    set(kind Fragment)
  else()
    set(kind Glsl)
  endif()
  # snake_case stem to CamelCase.
  string(REPLACE "_" ";" words ${stem})
  set(name k)
  foreach(w ${words})
    string(SUBSTRING ${w} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${w} 1 -1 rest)
    string(APPEND name ${first}${rest})
  endforeach()
  string(APPEND name ${kind})
  file(READ ${file} body)
  string(FIND "${body}" ")glsl\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the text )glsl\" that ends the embedded string")
  endif()
  string(APPEND text "const char* const ${name} = R\"glsl(${body})glsl\";\n\n")
endforeach()
string(APPEND text "}  // namespace tc::shaders\n")
file(WRITE ${OUT} "${text}")
