# Publishes the page: from the files that the build made in FILES, makes
# the folder PAGE that a host serves. The entries, the files that a
# person's browser opens by name (ENTRIES: index.html, embed.html and the
# manifest), go into PAGE itself; the rest go into PAGE/FOLDER, FOLDER
# named for their content, and the entries name it where they have
# @folder@. So a page asks only for the files of the build that it was
# opened from, even while a host swaps one build's folder for the next's
# (where the old build's files are gone, it is refused them): it never
# mixes two. The service worker (from sw.js.in) keeps them all for use
# offline, in a cache named for the folder and the entries. Beside it,
# files.json lists the same files (their paths in PAGE), for the page to
# gather itself into a package (scorm.js); the worker keeps it too.
#
#   cmake -Dfiles=DIR -Dpage=DIR -Dkept=A;B;... -Dmaps=A.map;... -Dentries=A;B;...
#         -Dtemplate=sw.js.in -P publish.cmake
#
# KEPT lists every file of FILES that the page uses, MAPS the source maps
# that go beside its scripts (kept by no worker: only a browser's tools
# ask for them).
cmake_policy(VERSION 3.25)

set(content "")
set(listed "")
set(names "")
foreach(file IN LISTS kept)
    if(NOT file IN_LIST entries)
        file(SHA256 ${files}/${file} hash)
        string(APPEND content "${hash}  ${file}\n")
    endif()
endforeach()
string(SHA256 folder "${content}")
string(SUBSTRING ${folder} 0 16 folder)

file(REMOVE_RECURSE ${page})
set(content "${folder}\n")
foreach(file IN LISTS kept maps)
    if(file IN_LIST entries)
        file(READ ${files}/${file} text)
        string(REPLACE "@folder@" "${folder}" text "${text}")
        file(WRITE ${page}/${file} "${text}")
        string(SHA256 hash "${text}")
        string(APPEND content "${hash}  ${file}\n")
        set(name ${file})
    else()
        cmake_path(GET file PARENT_PATH parent)
        file(MAKE_DIRECTORY ${page}/${folder}/${parent})
        file(COPY_FILE ${files}/${file} ${page}/${folder}/${file})
        set(name ${folder}/${file})
    endif()
    if(file IN_LIST kept)
        string(APPEND listed "\n    \"${name}\",")
        string(APPEND names ",\n    \"${name}\"")
    endif()
endforeach()
string(SUBSTRING "${names}" 1 -1 names)
file(WRITE ${page}/files.json "[${names}\n]\n")
string(APPEND listed "\n    \"files.json\",")
# (The folder's name stands for its files' content.)
string(SHA256 build "${content}")
string(SUBSTRING ${build} 0 16 build)
# The page itself, under the address of its folder.
set(listed "\n    \"./\",${listed}\n")
configure_file(${template} ${page}/sw.js @ONLY)
