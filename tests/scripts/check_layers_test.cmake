# The layer check run on small trees of three layers (low < mid < high), each
# case a clean tree plus one change: it must pass the clean ones and name the
# file and the folder of every upward include.
#
#   cmake -DCHECK=<scripts/check_layers.cmake> -DWORK=<scratch folder> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(readme_with_layout [=[
# A tree

## Layout

| folder | what it holds |
|---|---|
| `low/` | the bottom |
| `mid/` | the middle |
| `high/` | the top |

## Files of a run

| `unlisted/` | a table of another section names no layer |
]=])

# Includes a layer may make: its own (beside it and from the top), lower ones
# by path and by a relative path, system headers, and text that only looks
# like an include.
function(write_clean_tree root)
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/README.md" "${readme_with_layout}")
  foreach(folder low mid high)
    file(WRITE "${root}/${folder}/CMakeLists.txt" "")
  endforeach()
  file(WRITE "${root}/low/a.h" "#pragma once\n#include <vector>\n")
  file(WRITE "${root}/low/a.cpp" "#include \"a.h\"\n#include \"low/a.h\"\n// #include \"high/c.h\" is not an include\n")
  file(WRITE "${root}/mid/b.h" "#pragma once\n#include \"low/a.h\"\n")
  file(WRITE "${root}/mid/sub/b.cpp" "#include \"../b.h\"\n#include \"../../low/a.h\"\n#include <low/a.h>\n")
  file(WRITE "${root}/high/c.h" "#pragma once\n  #  include \"mid/b.h\"\n#include <string>\n")
  file(WRITE "${root}/high/c.cpp" "#include \"high/c.h\"\n#include \"low/a.h\"\n#include \"generated/moc_c.cpp\"\n")
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/expect_check.cmake)

set(root "${WORK}/tree")

write_clean_tree("${root}")
expect_check("clean tree" PASS "low < mid < high")

write_clean_tree("${root}")
file(APPEND "${root}/low/a.cpp" "#include \"mid/b.h\"\n")
expect_check("include of the layer just above" FAIL [[low/a.cpp: #include "mid/b.h" (mid/ is above low/)]])

write_clean_tree("${root}")
file(APPEND "${root}/mid/sub/b.cpp" "#include \"../../high/c.h\"\n")
expect_check("upward by a relative path" FAIL [[mid/sub/b.cpp: #include "../../high/c.h" (high/ is above mid/)]])

write_clean_tree("${root}")
file(WRITE "${root}/low/angled.h" "#include <high/c.h>\n")
expect_check("upward in angle brackets" FAIL [[low/angled.h: #include <high/c.h> (high/ is above low/)]])

write_clean_tree("${root}")
file(WRITE "${root}/low/ahead.cpp" "#include \"high/not_written_yet.h\"\n")
expect_check("header not there yet" FAIL "low/ahead.cpp" "(high/ is above low/)")

write_clean_tree("${root}")
file(APPEND "${root}/low/a.cpp" "#include \"mid/b.h\"\n")
file(APPEND "${root}/mid/b.h" "#include \"high/c.h\"\n")
# (low/a.cpp and mid/b.h now include one another: a loop as well.)
expect_check("every fault reported in one run" FAIL "3 fault(s)" "low/a.cpp" "mid/b.h"
             "include loop between files: low/a.cpp includes mid/b.h, mid/b.h includes low/a.h")

write_clean_tree("${root}")
file(WRITE "${root}/extra/CMakeLists.txt" "")
file(WRITE "${root}/extra/e.cpp" "#include \"high/c.h\"\n")
file(WRITE "${root}/high/uses_extra.cpp" "#include \"extra/e.h\"\n")
file(WRITE "${root}/extra/e.h" "")
expect_check("folder without a row" FAIL "extra/ is built but has no row"
             [[high/uses_extra.cpp: #include "extra/e.h" (extra/ has no row]])

write_clean_tree("${root}")
file(REMOVE_RECURSE "${root}/mid")
expect_check("row without a folder" FAIL "mid/ has a row in the README's layout table but is not in the tree")

write_clean_tree("${root}")
string(REPLACE "## Layout" "## Folders" other_readme "${readme_with_layout}")
file(WRITE "${root}/README.md" "${other_readme}")
expect_check("no layout table" FAIL "no layer order found")

# Sub-folders in order: once the table lists a folder's sub-folders, an include
# from a lower sub-folder to a higher one, or to the top of the folder, is
# named; the folder's top includes any of them.
function(write_tree_with_sub_folders root)
  write_clean_tree("${root}")
  string(REPLACE "| `mid/` | the middle |\n"
                 "| `mid/` | the middle |\n| `mid/lower/` | first |\n| `mid/sub/` | second |\n| `mid/upper/` | third |\n"
                 readme "${readme_with_layout}")
  file(WRITE "${root}/README.md" "${readme}")
  file(WRITE "${root}/mid/sub/b.cpp" "#include \"low/a.h\"\n#include \"mid/lower/l.h\"\n")
  file(WRITE "${root}/mid/lower/l.h" "#pragma once\n#include \"low/a.h\"\n")
  file(WRITE "${root}/mid/upper/u.h" "#pragma once\n#include \"../lower/l.h\"\n#include \"mid/sub/b.h\"\n")
  file(WRITE "${root}/mid/b.h" "#pragma once\n#include \"mid/upper/u.h\"\n")
endfunction()

write_tree_with_sub_folders("${root}")
expect_check("sub-folders in order" PASS "mid/: lower < sub < upper")

write_tree_with_sub_folders("${root}")
file(APPEND "${root}/mid/lower/l.h" "#include \"mid/upper/u.h\"\n")
expect_check("include of a higher sub-folder" FAIL [[mid/lower/l.h: #include "mid/upper/u.h" (mid/upper/ is above mid/lower/)]])

write_tree_with_sub_folders("${root}")
file(APPEND "${root}/mid/sub/b.cpp" "#include \"../upper/u.h\"\n")
expect_check("higher sub-folder by a relative path" FAIL [[mid/sub/b.cpp: #include "../upper/u.h" (mid/upper/ is above mid/sub/)]])

write_tree_with_sub_folders("${root}")
file(APPEND "${root}/mid/lower/l.h" "#include \"mid/b.h\"\n")
expect_check("include of the folder's top" FAIL [[mid/lower/l.h: #include "mid/b.h" (the top of mid/ is above mid/lower/)]])

write_tree_with_sub_folders("${root}")
file(WRITE "${root}/mid/other/o.cpp" "#include \"low/a.h\"\n")
file(APPEND "${root}/mid/upper/u.h" "#include \"mid/other/o.h\"\n")
expect_check("sub-folder without a row" FAIL "mid/other/o.cpp: mid/other/ has no row"
             [[mid/upper/u.h: #include "mid/other/o.h" (mid/other/ has no row]])

write_tree_with_sub_folders("${root}")
file(REMOVE_RECURSE "${root}/mid/sub")
expect_check("sub-folder row without a folder" FAIL "mid/sub/ has a row in the README's layout table but is not in the tree")

# Loops between files: a header and its source count as one, so a source that
# includes a header whose unit includes the source's header back is a loop,
# however many files stand between and whatever folder order there is.
write_clean_tree("${root}")
file(WRITE "${root}/mid/p.h" "#pragma once\n")
file(WRITE "${root}/mid/p.cpp" "#include \"mid/p.h\"\n#include \"mid/q.h\"\n")
file(WRITE "${root}/mid/q.h" "#pragma once\n#include \"low/a.h\"\n")
expect_check("files that include one another one way" PASS "no include loop")

write_clean_tree("${root}")
file(WRITE "${root}/mid/p.h" "#pragma once\n")
file(WRITE "${root}/mid/p.cpp" "#include \"mid/p.h\"\n#include \"mid/q.h\"\n")
file(WRITE "${root}/mid/q.h" "#pragma once\n#include \"mid/p.h\"\n")
expect_check("a source and a header in a loop" FAIL "1 fault(s)"
             "include loop between files:" "mid/p.cpp includes mid/q.h" "mid/q.h includes mid/p.h")

write_clean_tree("${root}")
file(WRITE "${root}/high/x.h" "#pragma once\n")
file(WRITE "${root}/high/x.cpp" "#include \"x.h\"\n#include \"y.h\"\n")
file(WRITE "${root}/high/y.h" "#pragma once\n")
file(WRITE "${root}/high/y.cpp" "#include \"high/y.h\"\n#include <high/z.h>\n")
file(WRITE "${root}/high/z.h" "#pragma once\n")
file(WRITE "${root}/high/sub/w.h" "#pragma once\n")
file(WRITE "${root}/high/z.cpp" "#include \"high/z.h\"\n#include \"sub/w.h\"\n")
file(WRITE "${root}/high/sub/w.cpp" "#include \"w.h\"\n#include \"../x.h\"\n")
expect_check("a loop of four files through a sub-folder" FAIL "1 fault(s)"
             "high/x.cpp includes high/y.h" "high/y.cpp includes high/z.h" "high/z.cpp includes high/sub/w.h"
             "high/sub/w.cpp includes high/x.h")

write_clean_tree("${root}")
file(WRITE "${root}/low/r.h" "#pragma once\n#include \"low/s.h\"\n")
file(WRITE "${root}/low/s.h" "#pragma once\n#include \"low/r.h\"\n")
file(WRITE "${root}/mid/t.cpp" "#include \"mid/u.h\"\n")
file(WRITE "${root}/mid/u.cpp" "#include \"mid/t.h\"\n")
file(WRITE "${root}/mid/t.h" "")
file(WRITE "${root}/mid/u.h" "")
expect_check("every loop reported in one run" FAIL "2 fault(s)" "low/r.h includes low/s.h" "mid/t.cpp includes mid/u.h")
