# Writes the page's service worker from sw.js.in: the files that it keeps
# offline, and a name for the build made from their content, so that two
# builds of the same files give the same worker and any change gives
# another.
#   cmake -Dpage=DIR -Dfiles=A;B;... -Dtemplate=sw.js.in -P service-worker.cmake
set(listed "")
set(content "")
foreach(file IN LISTS files)
    file(SHA256 ${page}/${file} hash)
    string(APPEND content "${hash}  ${file}\n")
    string(APPEND listed "\n    \"${file}\",")
endforeach()
string(SHA256 build "${content}")
string(SUBSTRING ${build} 0 16 build)
# The page itself, under the address of its folder.
set(listed "\n    \"./\",${listed}\n")
configure_file(${template} ${page}/sw.js @ONLY)
