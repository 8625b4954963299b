# Run after a site is linked (cmake -P, with JS and DATA): Emscripten's file packager names the
# packed data with a random UUID in the .js on every link; this names it after the data's
# SHA-256 instead, so that the same data gives the same site. (The UUID only tells a cache whether
# a package it holds is the one the page wants: the data's own hash tells that as well.)
file(SHA256 ${DATA} hash)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" uuid
       ${hash})
file(READ ${JS} text)
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${uuid}\"" fixed
       "${text}")
if(fixed STREQUAL text AND NOT text MATCHES "\"package_uuid\":\"${uuid}\"")
  message(FATAL_ERROR "vermicor: ${JS}: no package UUID to replace")
endif()
if(NOT fixed STREQUAL text)
  file(WRITE ${JS} "${fixed}")
endif()
