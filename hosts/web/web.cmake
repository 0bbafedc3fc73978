# The web page, built by Emscripten (`make web`): gulpo.js and gulpo.wasm
# from the same game code as the desktop's, our own index.html, and the
# game's pictures, sounds and label glyphs packed with gzip, all in
# GULPO_WEB_OUT and nothing else there.

set(GULPO_WEB_OUT ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the page is put together")
set(GULPO_GLYPHS_TOOL "" CACHE FILEPATH "The desktop build's gulpo-glyphs, which draws the labels' glyphs")
if(NOT EXISTS "${GULPO_GLYPHS_TOOL}")
  message(FATAL_ERROR "GULPO_GLYPHS_TOOL must name the desktop build's gulpo-glyphs (make web does)")
endif()

set(web ${CMAKE_CURRENT_SOURCE_DIR})

add_library(gulpo_web_page STATIC web_page.cpp web_kept.cpp)
gulpo_expose(gulpo_web_page hosts/web/web_page.h hosts/web/web_kept.h)
target_link_libraries(gulpo_web_page PUBLIC gulpo_baked gulpo_page PRIVATE gulpo_files gulpo_sessions)

add_executable(gulpo-web ${PROJECT_SOURCE_DIR}/app/web_main.cpp)
set_target_properties(gulpo-web PROPERTIES OUTPUT_NAME gulpo SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${GULPO_WEB_OUT})
target_link_libraries(gulpo-web PRIVATE gulpo_web_page gulpo_sim gulpo_sessions gulpo_files gulpo_options)
target_link_options(gulpo-web PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_main,_free,_gulpo_web_sim_run,_gulpo_web_sim_trace,_gulpo_web_sim_error,_gulpo_web_sim_free,_gulpo_web_verify
  --pre-js ${web}/page.js
  --js-library ${web}/library.js)
set_property(TARGET gulpo-web APPEND PROPERTY LINK_DEPENDS ${web}/page.js ${web}/library.js)

# The page's files beside the program.
set(packed)
function(gulpo_pack src name)
  set(dst ${GULPO_WEB_OUT}/${name}.gz)
  add_custom_command(OUTPUT ${dst}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GULPO_WEB_OUT}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\"" pack ${src} ${dst}
    DEPENDS ${src}
    COMMENT "Packing ${name}"
    VERBATIM)
  set(packed ${packed} ${dst} PARENT_SCOPE)
endfunction()

foreach(name gulpopics.bmp gulpopicsold.bmp level1.bmp levelold.bmp title.bmp)
  gulpo_pack(${PROJECT_SOURCE_DIR}/assets/${name} ${name})
endforeach()
# The sound files, each once, from the game's one list of its sounds
# (host/sounds.inc, whose rows read GULPO_SOUND(name, file, trace)).
set(sound_list ${PROJECT_SOURCE_DIR}/host/sounds.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sound_list})
file(STRINGS ${sound_list} sound_rows REGEX "^GULPO_SOUND")
set(sound_files)
foreach(row IN LISTS sound_rows)
  if(NOT row MATCHES "^GULPO_SOUND\\([A-Za-z0-9]+, ([A-Za-z0-9]+), [A-Za-z0-9]+\\)$")
    message(FATAL_ERROR "host/sounds.inc: a row not of the form GULPO_SOUND(name, file, trace): ${row}")
  endif()
  string(TOLOWER "${CMAKE_MATCH_1}" key)
  if(NOT key IN_LIST sound_keys)
    list(APPEND sound_keys ${key})
    list(APPEND sound_files ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT sound_files)
  message(FATAL_ERROR "no sounds found in host/sounds.inc")
endif()
foreach(name IN LISTS sound_files)
  gulpo_pack(${PROJECT_SOURCE_DIR}/assets/${name}.wav ${name}.wav)
endforeach()

set(glyphs ${CMAKE_BINARY_DIR}/tahoma.glyphs)
add_custom_command(OUTPUT ${glyphs}
  COMMAND ${GULPO_GLYPHS_TOOL} ${glyphs}
  DEPENDS ${GULPO_GLYPHS_TOOL}
  COMMENT "Drawing the labels' glyphs"
  VERBATIM)
gulpo_pack(${glyphs} tahoma.glyphs)

# The page itself and its web app manifest, as they are.
set(copied)
foreach(name index.html manifest.webmanifest)
  add_custom_command(OUTPUT ${GULPO_WEB_OUT}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${web}/${name} ${GULPO_WEB_OUT}/${name}
    DEPENDS ${web}/${name}
    VERBATIM)
  list(APPEND copied ${GULPO_WEB_OUT}/${name})
endforeach()

# The favicon and the installed app's icons: the game's own icon in whole
# steps (Node's own modules draw them; the page's test needs Node anyway).
find_program(GULPO_NODE NAMES node nodejs REQUIRED)
set(icon_sizes 64 192 512)
set(icons)
foreach(size IN LISTS icon_sizes)
  list(APPEND icons ${GULPO_WEB_OUT}/icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${icons}
  COMMAND ${GULPO_NODE} ${PROJECT_SOURCE_DIR}/tools/web_icons.mjs ${PROJECT_SOURCE_DIR}/assets/icon.bmp ${GULPO_WEB_OUT} ${icon_sizes}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/web_icons.mjs ${PROJECT_SOURCE_DIR}/assets/icon.bmp
  COMMENT "Drawing the page's icons"
  VERBATIM)

add_custom_target(gulpo-web-files ALL DEPENDS ${packed} ${copied} ${icons})
add_dependencies(gulpo-web gulpo-web-files)

# The service worker last, once every file of the build is there: it names
# them all and a digest of them. `make web` builds this target.
set(page_files index.html gulpo.js gulpo.wasm manifest.webmanifest)
foreach(size IN LISTS icon_sizes)
  list(APPEND page_files icon-${size}.png)
endforeach()
foreach(dst IN LISTS packed)
  get_filename_component(name ${dst} NAME)
  list(APPEND page_files ${name})
endforeach()
string(REPLACE ";" "," page_files_arg "${page_files}")
add_custom_target(gulpo-page ALL
  COMMAND ${CMAKE_COMMAND} -DOUT=${GULPO_WEB_OUT} -DTEMPLATE=${web}/sw.js "-DFILES=${page_files_arg}"
          -P ${web}/page_version.cmake
  VERBATIM)
add_dependencies(gulpo-page gulpo-web)
