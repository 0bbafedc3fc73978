# Writes the page's service worker (sw.js) for the files of this build:
# their list, and a version that is a digest of their contents, so a new
# build gets a new store and an unchanged one keeps its own.
#   cmake -DOUT=folder -DTEMPLATE=sw.js -DFILES=a,b,... -P page_version.cmake

string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
foreach(name IN LISTS FILES)
  if(NOT EXISTS "${OUT}/${name}")
    message(FATAL_ERROR "the page's file ${name} is missing from ${OUT}")
  endif()
  file(SHA256 "${OUT}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING "${all}" 0 16 GULPO_PAGE_VERSION)
set(GULPO_PAGE_FILES "")
foreach(name IN LISTS FILES)
  if(GULPO_PAGE_FILES)
    string(APPEND GULPO_PAGE_FILES ", ")
  endif()
  string(APPEND GULPO_PAGE_FILES "'${name}'")
endforeach()
# Rewritten only when it changes, so the browser sees a new worker only
# for a new build.
configure_file("${TEMPLATE}" "${OUT}/sw.js" @ONLY)
