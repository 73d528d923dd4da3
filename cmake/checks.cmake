# Checks that the tests run as a script (cmake -P), named by THICKET_CHECK:
#   replay  BINARY plays GAME through WALKTHROUGH and must print TRANSCRIPT;
#   guide   the code blocks of GUIDE are the files they show (GAMES_DIR: every
#           game there is shown);
#   install the build installs into PREFIX and the installed programs play,
#           check and replay the installed examples, the installed
#           guides' links reach installed files, and with WEB the
#           installed thicket-publish makes a page of an example;
#   package CPACK builds the Debian package and LINTIAN finds nothing wrong.
cmake_minimum_required(VERSION 3.18)

# Runs BINARY on GAME with the bytes of WALKTHROUGH on standard input and
# fails unless standard output is exactly TRANSCRIPT, standard error is empty
# and the exit status is 0. On a mismatch the difference is shown.
function(thicket_replay binary game walkthrough transcript)
  execute_process(COMMAND "${binary}" "${game}"
    INPUT_FILE "${walkthrough}"
    OUTPUT_VARIABLE got ERROR_VARIABLE err RESULT_VARIABLE status)
  file(READ "${transcript}" want)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${game}: exit status ${status}\n${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "${game}: unexpected standard error:\n${err}")
  endif()
  if(NOT got STREQUAL want)
    get_filename_component(name "${game}" NAME_WE)
    set(gotFile "${WORK_DIR}/${name}.got")
    file(WRITE "${gotFile}" "${got}")
    execute_process(COMMAND diff -u "${transcript}" "${gotFile}")
    message(FATAL_ERROR "${game}: standard output differs from ${transcript}")
  endif()
endfunction()

# Replays every GAME.json in DIR that has GAME.walkthrough and
# GAME.transcript beside it; fails when DIR holds no such game.
function(thicket_replay_all binary dir)
  file(GLOB games "${dir}/*.json")
  set(count 0)
  foreach(game IN LISTS games)
    string(REGEX REPLACE "\\.json$" "" stem "${game}")
    foreach(part walkthrough transcript)
      if(NOT EXISTS "${stem}.${part}")
        message(FATAL_ERROR "${game} has no ${stem}.${part}")
      endif()
    endforeach()
    thicket_replay("${binary}" "${game}" "${stem}.walkthrough" "${stem}.transcript")
    math(EXPR count "${count} + 1")
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "no game to replay in ${dir}")
  endif()
endfunction()

if(THICKET_CHECK STREQUAL "replay")
  thicket_replay("${BINARY}" "${GAME}" "${WALKTHROUGH}" "${TRANSCRIPT}")

elseif(THICKET_CHECK STREQUAL "guide")
  # Checks the code blocks of a document (GUIDE) against the files they
  # show. A block headed by the line
  #   <!-- file: PATH -->
  # must hold exactly the text of PATH (relative to the document). A block
  # headed by
  #   <!-- excerpt: PATH -->
  # is a played session: with what the player typed after each "-> "
  # removed, it must occur in PATH, a transcript. Every JSON block must be a
  # file block, so no game text goes untested, and when GAMES_DIR is given,
  # every game in it must be shown.
  get_filename_component(guideDir "${GUIDE}" DIRECTORY)
  file(READ "${GUIDE}" text)
  set(shown "")
  foreach(kind file excerpt)
    set(rest "${text}")
    set(marker "<!-- ${kind}: ")
    string(LENGTH "${marker}" markerLength)
    while(TRUE)
      string(FIND "${rest}" "${marker}" at)
      if(at EQUAL -1)
        break()
      endif()
      math(EXPR at "${at} + ${markerLength}")
      string(SUBSTRING "${rest}" ${at} -1 rest)
      string(FIND "${rest}" " -->\n```" end)
      if(end EQUAL -1)
        message(FATAL_ERROR "${GUIDE}: a ${kind} marker not followed by a code block")
      endif()
      string(SUBSTRING "${rest}" 0 ${end} path)
      # Skip the marker's end and the opening fence line.
      string(SUBSTRING "${rest}" ${end} -1 rest)
      string(FIND "${rest}" "\n" lineEnd)
      math(EXPR lineEnd "${lineEnd} + 1")
      string(SUBSTRING "${rest}" ${lineEnd} -1 rest)
      string(FIND "${rest}" "\n" lineEnd)
      math(EXPR lineEnd "${lineEnd} + 1")
      string(SUBSTRING "${rest}" ${lineEnd} -1 rest)
      string(FIND "${rest}" "\n```" close)
      if(close EQUAL -1)
        message(FATAL_ERROR "${GUIDE}: the code block of ${path} is not closed")
      endif()
      math(EXPR blockLength "${close} + 1")
      string(SUBSTRING "${rest}" 0 ${blockLength} block)
      string(SUBSTRING "${rest}" ${blockLength} -1 rest)
      if(NOT EXISTS "${guideDir}/${path}")
        message(FATAL_ERROR "${GUIDE}: ${path} does not exist")
      endif()
      file(READ "${guideDir}/${path}" want)
      if(kind STREQUAL "file")
        if(NOT block STREQUAL want)
          message(FATAL_ERROR "${GUIDE}: the code block under ${path} differs from the file")
        endif()
        get_filename_component(absolute "${guideDir}/${path}" ABSOLUTE)
        list(APPEND shown "${absolute}")
      else()
        string(REGEX REPLACE "(^|\n)-> [^\n]*\n" "\\1-> " played "${block}")
        string(FIND "${want}" "${played}" found)
        if(found EQUAL -1)
          message(FATAL_ERROR "${GUIDE}: the session under ${path} is not in the transcript")
        endif()
      endif()
    endwhile()
  endforeach()

  string(REGEX MATCHALL "\n```json\n" jsonBlocks "${text}")
  string(REGEX MATCHALL "<!-- file: [^\n]* -->\n```json\n" markedBlocks "${text}")
  list(LENGTH jsonBlocks jsonCount)
  list(LENGTH markedBlocks markedCount)
  if(NOT jsonCount EQUAL markedCount)
    message(FATAL_ERROR "${GUIDE}: a JSON code block without a file marker")
  endif()
  if(GAMES_DIR)
    file(GLOB games "${GAMES_DIR}/*.json")
    foreach(game IN LISTS games)
      if(NOT game IN_LIST shown)
        message(FATAL_ERROR "${GUIDE}: ${game} is not shown in the guide")
      endif()
    endforeach()
  endif()

elseif(THICKET_CHECK STREQUAL "install")
  # Installs the build into a fresh prefix and plays the installed examples
  # with the installed binary.
  file(REMOVE_RECURSE "${PREFIX}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
    OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "cmake --install failed: ${status}")
  endif()
  set(binary "${PREFIX}/${BINDIR}/thicket")
  foreach(file "${binary}" "${PREFIX}/${MANDIR}/man6/${MANPAGE}"
               "${PREFIX}/${DOCDIR}/game-format.md" "${PREFIX}/${DOCDIR}/README.md"
               "${PREFIX}/${DOCDIR}/images/lighthouse-room.svg"
               "${PREFIX}/${DOCDIR}/thicket-game.schema.json")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
  # The licence, the changelog and the pages of the other programs.
  string(REGEX REPLACE "^thicket\\.6" "" pageSuffix "${MANPAGE}")
  set(others "${PREFIX}/${DOCDIR}/copyright" "${PREFIX}/${DOCDIR}/changelog${pageSuffix}")
  if(CHECKER)
    list(APPEND others "${PREFIX}/${MANDIR}/man1/thicket-check.1${pageSuffix}")
  endif()
  if(TEST_RUNNER)
    list(APPEND others "${PREFIX}/${MANDIR}/man1/thicket-test.1${pageSuffix}")
  endif()
  if(LANGUAGE_SERVER)
    list(APPEND others "${PREFIX}/${BINDIR}/thicket-lsp"
                       "${PREFIX}/${MANDIR}/man1/thicket-lsp.1${pageSuffix}")
  endif()
  foreach(file IN LISTS others)
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
  # Every relative link of the installed guides reaches an installed file.
  foreach(guide game-format.md thicket-check.md editors.md)
    file(READ "${PREFIX}/${DOCDIR}/${guide}" text)
    string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${text}")
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\]\\(([^)#]*).*" "\\1" target "${link}")
      if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
        continue()
      endif()
      if(NOT EXISTS "${PREFIX}/${DOCDIR}/${target}")
        message(FATAL_ERROR "installed ${guide} links to ${target}, which is not installed")
      endif()
    endforeach()
  endforeach()
  execute_process(COMMAND "${binary}" --version INPUT_FILE /dev/null
    OUTPUT_VARIABLE version RESULT_VARIABLE status)
  if(NOT status STREQUAL "0" OR NOT version STREQUAL "thicket ${VERSION}\n")
    message(FATAL_ERROR "installed thicket --version gave ${status}: ${version}")
  endif()
  thicket_replay_all("${binary}" "${PREFIX}/${DOCDIR}/examples")
  if(CHECKER)
    set(game "${PREFIX}/${DOCDIR}/examples/lighthouse.json")
    execute_process(COMMAND "${PREFIX}/${BINDIR}/thicket-check" "${game}"
      INPUT_FILE /dev/null OUTPUT_VARIABLE found ERROR_VARIABLE found
      RESULT_VARIABLE status)
    if(NOT status STREQUAL "0" OR NOT found STREQUAL "")
      message(FATAL_ERROR "installed thicket-check on ${game} gave ${status}:\n${found}")
    endif()
  endif()
  if(TEST_RUNNER)
    # The installed thicket-test passes every installed walkthrough.
    file(GLOB walkthroughs "${PREFIX}/${DOCDIR}/examples/*.walkthrough")
    foreach(walkthrough IN LISTS walkthroughs)
      string(REGEX REPLACE "\\.walkthrough$" ".json" game "${walkthrough}")
      execute_process(COMMAND "${PREFIX}/${BINDIR}/thicket-test" "${game}" "${walkthrough}"
        INPUT_FILE /dev/null OUTPUT_VARIABLE report ERROR_VARIABLE report
        RESULT_VARIABLE status)
      # Warnings on what a game prints may follow: some examples show them.
      # The pitfalls show a runaway, which fails the run after its pass.
      string(FIND "${report}" "PASS ${walkthrough}\n" passAt)
      set(expected "0")
      if(walkthrough MATCHES "/pitfalls\\.walkthrough$")
        set(expected "1")
      endif()
      if(NOT status STREQUAL expected OR NOT passAt EQUAL 0)
        message(FATAL_ERROR "installed thicket-test on ${walkthrough} gave ${status}:\n${report}")
      endif()
    endforeach()
  endif()
  if(WEB)
    # The web player's files, and thicket-publish, which makes a page of an
    # installed example from them.
    set(web "${PREFIX}/${DATADIR}/thicket/web")
    foreach(file "${web}/thicket-engine.js" "${web}/player.html" "${web}/player.css"
                 "${web}/player.js" "${PREFIX}/${BINDIR}/thicket-publish"
                 "${PREFIX}/${MANDIR}/man1/thicket-publish.1${pageSuffix}")
      if(NOT EXISTS "${file}")
        message(FATAL_ERROR "not installed: ${file}")
      endif()
    endforeach()
    set(page "${PREFIX}/lighthouse.html")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=THICKET_WEB_DIR
        "${PREFIX}/${BINDIR}/thicket-publish" "${PREFIX}/${DOCDIR}/examples/lighthouse.json"
        -o "${page}"
      INPUT_FILE /dev/null ERROR_VARIABLE problem RESULT_VARIABLE status)
    if(NOT status STREQUAL "0" OR NOT EXISTS "${page}")
      message(FATAL_ERROR "installed thicket-publish gave ${status}: ${problem}")
    endif()
    file(READ "${page}" html)
    string(FIND "${html}" "createThicketEngine" engineAt)
    if(engineAt EQUAL -1)
      message(FATAL_ERROR "the page of installed thicket-publish holds no engine")
    endif()
  endif()
  file(REMOVE_RECURSE "${PREFIX}")

elseif(THICKET_CHECK STREQUAL "package")
  # Builds the Debian package into WORK_DIR with CPACK and fails on any error
  # or warning of LINTIAN about it.
  file(REMOVE_RECURSE "${WORK_DIR}")
  execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake"
    -B "${WORK_DIR}" OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE status)
  file(GLOB packages "${WORK_DIR}/*.deb")
  if(NOT status STREQUAL "0" OR packages STREQUAL "")
    message(FATAL_ERROR "cpack failed: ${status}\n${log}")
  endif()
  execute_process(COMMAND "${LINTIAN}" --fail-on error,warning ${packages}
    OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "lintian on ${packages}: ${status}\n${report}")
  endif()
  message(STATUS "lintian on ${packages}: clean\n${report}")
  file(REMOVE_RECURSE "${WORK_DIR}")

else()
  message(FATAL_ERROR "unknown THICKET_CHECK: '${THICKET_CHECK}'")
endif()
