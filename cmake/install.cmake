# What thicket ships and how: the install layout, the Debian package, and the
# tests that replay the example games, check the author's guide and play an
# installed copy (their script is checks.cmake).

include(GNUInstallDirs)

install(TARGETS thicket RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The checker for game authors ships beside the player.
if(TARGET thicket-check)
  install(TARGETS thicket-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(thicketInstallsChecker ON)
else()
  set(thicketInstallsChecker OFF)
endif()
# So does the test runner: replays, coverage and exploration.
if(TARGET thicket-test)
  install(TARGETS thicket-test RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(thicketInstallsTestRunner ON)
else()
  set(thicketInstallsTestRunner OFF)
endif()
# And the language server for editors.
if(TARGET thicket-lsp)
  install(TARGETS thicket-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(thicketInstallsLanguageServer ON)
else()
  set(thicketInstallsLanguageServer OFF)
endif()
# Debian ships man pages compressed with gzip -9n (no name or time stamp in
# the header, so the result does not change from build to build).
find_program(THICKET_GZIP gzip)
if(THICKET_GZIP)
  set(thicketManPage ${CMAKE_CURRENT_BINARY_DIR}/thicket.6.gz)
  add_custom_command(OUTPUT ${thicketManPage}
    COMMAND ${THICKET_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/man/thicket.6 > ${thicketManPage}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/thicket.6
    COMMENT "Compressing the man page")
  add_custom_target(thicket_man_page ALL DEPENDS ${thicketManPage})
else()
  set(thicketManPage ${CMAKE_CURRENT_SOURCE_DIR}/man/thicket.6)
endif()
install(FILES ${thicketManPage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
# The pages of the checker, the test runner and the language server, in
# section 1, compressed alike.
foreach(tool IN ITEMS thicket-check thicket-test thicket-lsp)
  if(TARGET ${tool})
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/man/${tool}.1)
    if(THICKET_GZIP)
      set(page ${CMAKE_CURRENT_BINARY_DIR}/${tool}.1.gz)
      add_custom_command(OUTPUT ${page}
        COMMAND ${THICKET_GZIP} -9 -n -c ${source} > ${page}
        DEPENDS ${source} COMMENT "Compressing the man page of ${tool}")
      add_custom_target(${tool}_man_page ALL DEPENDS ${page})
    else()
      set(page ${source})
    endif()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
# The licence as a machine-readable copyright file (Debian's format), built
# from LICENSE so that the text is written once, and the changelog,
# compressed the way Debian ships it: both where a Debian package keeps them.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE thicketLicense)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" thicketCopyrightNotice "${thicketLicense}")
set(thicketCopyrightHolder "${CMAKE_MATCH_1}")
string(FIND "${thicketLicense}" "Permission is hereby granted" thicketTermsAt)
string(SUBSTRING "${thicketLicense}" ${thicketTermsAt} -1 thicketTerms)
string(STRIP "${thicketTerms}" thicketTerms)
string(REPLACE "\n\n" "\n.\n" thicketTerms "${thicketTerms}")
string(REPLACE "\n" "\n " thicketTerms "${thicketTerms}")
set(thicketCopyright ${CMAKE_CURRENT_BINARY_DIR}/copyright)
file(WRITE ${thicketCopyright}.new
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: thicket

Files: *
Copyright: ${thicketCopyrightHolder}
License: Expat
 ${thicketTerms}
")
file(COPY_FILE ${thicketCopyright}.new ${thicketCopyright} ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
install(FILES ${thicketCopyright} DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(THICKET_GZIP)
  set(thicketChangelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${thicketChangelog}
    COMMAND ${THICKET_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${thicketChangelog}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog
    COMMENT "Compressing the changelog")
  add_custom_target(thicket_changelog ALL DEPENDS ${thicketChangelog})
else()
  set(thicketChangelog ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog)
endif()
install(FILES ${thicketChangelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The guides, with the map, the pictures of Neovim and of the web page and
# the schema for editors that the guides link to.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}
  FILES_MATCHING PATTERN "*.md" PATTERN "*.svg" PATTERN "*.dot" PATTERN "*.schema.json"
  PATTERN "neovim-diagnostic.png" PATTERN "web-book-phone-light-title.png"
  PATTERN "web-book-phone-light.png" PATTERN "web-terminal-phone-light.png"
  PATTERN "examples" EXCLUDE PATTERN "game-format.md" EXCLUDE)
# The guide links to the bundled games in ../examples; installed, they sit
# in examples/ beside the guide's own games, so its installed copy links there.
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/docs/game-format.md thicketGuide)
string(REPLACE "](../examples/" "](examples/" thicketGuide "${thicketGuide}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/game-format.md.new "${thicketGuide}")
file(COPY_FILE ${CMAKE_CURRENT_BINARY_DIR}/game-format.md.new
  ${CMAKE_CURRENT_BINARY_DIR}/game-format.md ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/docs/game-format.md)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/game-format.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example games, each with its walkthrough and recorded transcript: the
# bundled adventures and the games of the author's guide, which links to them
# as examples/NAME.
install(DIRECTORY examples/ docs/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The web player and thicket-publish, when the web build (THICKET_WEB_BUILD)
# has made the engine before this configuration.
if(thicketWebBuilt)
  install(FILES "${THICKET_WEB_BUILD}/player/thicket-engine.js"
    ${CMAKE_CURRENT_SOURCE_DIR}/src/web/player.html
    ${CMAKE_CURRENT_SOURCE_DIR}/src/web/player.css
    ${CMAKE_CURRENT_SOURCE_DIR}/src/web/player.js
    DESTINATION ${CMAKE_INSTALL_DATADIR}/thicket/web)
  install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/src/web/thicket-publish
    DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(thicketPublishPage ${CMAKE_CURRENT_SOURCE_DIR}/man/thicket-publish.1)
  if(THICKET_GZIP)
    set(thicketPublishPage ${CMAKE_CURRENT_BINARY_DIR}/thicket-publish.1.gz)
    add_custom_command(OUTPUT ${thicketPublishPage}
      COMMAND ${THICKET_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/man/thicket-publish.1
        > ${thicketPublishPage}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/thicket-publish.1
      COMMENT "Compressing the man page of thicket-publish")
    add_custom_target(thicket-publish_man_page ALL DEPENDS ${thicketPublishPage})
  endif()
  install(FILES ${thicketPublishPage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The Debian package: cpack -G DEB in the build directory.
set(CPACK_PACKAGE_NAME thicket)
set(CPACK_PACKAGE_VENDOR "thicket")
set(CPACK_PACKAGE_CONTACT "The thicket authors <thicket@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console interpreter for text adventures written as JSON")
set(CPACK_PACKAGE_DESCRIPTION
  "thicket plays text adventures written entirely as data: one JSON game file
holds the synonyms, the command tree of words a player can type, status
overlays, and the actions that print text, set variables and end the game.
Example games and a guide for game authors are included.")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Section "interpreters", not "games": the package holds no game program in
# /usr/games, only an interpreter in /usr/bin and tools for game authors.
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps derives the library dependencies (libjsoncpp25 among them)
# from the binary itself; without it they are named by hand.
find_program(THICKET_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(THICKET_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libjsoncpp25 (>= 1.9.5), libstdc++6, libgcc-s1, libc6")
endif()
include(CPack)

if(BUILD_TESTING)
  get_filename_component(thicketManPageName "${thicketManPage}" NAME)
  set(thicketScript "${CMAKE_CURRENT_LIST_DIR}/checks.cmake")

  # Each example game played through its walkthrough, output compared with its
  # transcript byte for byte.
  # The goal of each example game that can be won: a text of its winning e:.
  set(thicketExampleGoal_cellar "daylight")
  set(thicketExampleGoal_lighthouse "light")
  set(thicketExampleGoal_directives "You leave")
  set(thicketExampleGoal_first-room "open your eyes")
  set(thicketExampleGoal_overlays "doorway")
  # rooms is answered through the command tree ("c:answer %answer%"): its
  # answers are the words under "answer".
  set(thicketExampleGoal_rooms "sunlight")
  set(thicketExampleGoal_variables "Goodbye")
  set(thicketExampleGoal_words "Bye")
  file(GLOB thicketExampleGames CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/examples/*.json"
    "${CMAKE_CURRENT_SOURCE_DIR}/docs/examples/*.json")
  foreach(game IN LISTS thicketExampleGames)
    get_filename_component(name "${game}" NAME_WE)
    get_filename_component(dir "${game}" DIRECTORY)
    if(dir MATCHES "/docs/examples$")
      set(testName "guide_example_${name}")
    else()
      set(testName "example_${name}")
    endif()
    if(TARGET thicket-test)
      # Through thicket-test, which names the first line that differs.
      add_test(NAME ${testName}
        COMMAND thicket-test ${game} ${dir}/${name}.walkthrough)
      if(name STREQUAL "pitfalls")
        # Its runaway is told after the pass, and is what the example shows.
        set_tests_properties(${testName} PROPERTIES PASS_REGULAR_EXPRESSION
          "^PASS [^\n]*\nrunaway: 100 nested commands at \"echo\"")
      endif()
      # Every state searched, the game won by its goal: no soft-lock, no
      # runaway, no goal missed. pitfalls shows a runaway on purpose.
      if(NOT name STREQUAL "pitfalls")
        set(exploreDir "${CMAKE_CURRENT_BINARY_DIR}/explored/${testName}")
        file(MAKE_DIRECTORY "${exploreDir}")
        set(goalArgs "")
        if(DEFINED thicketExampleGoal_${name})
          set(goalArgs --goal "${thicketExampleGoal_${name}}")
        endif()
        add_test(NAME ${testName}_explored
          COMMAND thicket-test --explore-all --max-memory 16M ${goalArgs} --out ${exploreDir}
            ${game})
        set_tests_properties(${testName}_explored PROPERTIES LABELS e2e)
      endif()
    else()
      add_test(NAME ${testName}
        COMMAND ${CMAKE_COMMAND} -DTHICKET_CHECK=replay
          -DBINARY=$<TARGET_FILE:thicket> -DGAME=${game}
          -DWALKTHROUGH=${dir}/${name}.walkthrough -DTRANSCRIPT=${dir}/${name}.transcript
          -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR} -P ${thicketScript})
    endif()
    set_tests_properties(${testName} PROPERTIES LABELS e2e)
  endforeach()

  # The guide's code blocks are the tested files, character for character.
  add_test(NAME guide_code_blocks
    COMMAND ${CMAKE_COMMAND} -DTHICKET_CHECK=guide
      -DGUIDE=${CMAKE_CURRENT_SOURCE_DIR}/docs/game-format.md
      -DGAMES_DIR=${CMAKE_CURRENT_SOURCE_DIR}/docs/examples -P ${thicketScript})
  set_tests_properties(guide_code_blocks PROPERTIES LABELS docs)
  # The README's sample session is part of a real transcript.
  add_test(NAME readme_code_blocks
    COMMAND ${CMAKE_COMMAND} -DTHICKET_CHECK=guide
      -DGUIDE=${CMAKE_CURRENT_SOURCE_DIR}/README.md -P ${thicketScript})
  set_tests_properties(readme_code_blocks PROPERTIES LABELS docs)

  # Install into a scratch prefix and play the installed examples.
  add_test(NAME install_and_play
    COMMAND ${CMAKE_COMMAND} -DTHICKET_CHECK=install
      -DBUILD_DIR=${CMAKE_CURRENT_BINARY_DIR}
      -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/install-test
      -DBINDIR=${CMAKE_INSTALL_BINDIR} -DMANDIR=${CMAKE_INSTALL_MANDIR}
      -DMANPAGE=${thicketManPageName} -DCHECKER=${thicketInstallsChecker}
      -DTEST_RUNNER=${thicketInstallsTestRunner}
      -DLANGUAGE_SERVER=${thicketInstallsLanguageServer}
      -DWEB=${thicketWebBuilt} -DDATADIR=${CMAKE_INSTALL_DATADIR}
      -DDOCDIR=${CMAKE_INSTALL_DOCDIR} -DVERSION=${PROJECT_VERSION}
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR} -P ${thicketScript})
  set_tests_properties(install_and_play PROPERTIES LABELS package)

  # The man page, checked by groff with all warnings on.
  find_program(THICKET_GROFF groff)
  if(THICKET_GROFF)
    add_test(NAME man_page_lint
      COMMAND ${THICKET_GROFF} -man -ww -z ${CMAKE_CURRENT_SOURCE_DIR}/man/thicket.6)
    # groff warns on standard error but still exits 0.
    set_tests_properties(man_page_lint PROPERTIES FAIL_REGULAR_EXPRESSION "." LABELS docs)
    foreach(tool IN ITEMS thicket-check thicket-test thicket-lsp)
      if(TARGET ${tool})
        add_test(NAME ${tool}_man_page_lint
          COMMAND ${THICKET_GROFF} -man -ww -z ${CMAKE_CURRENT_SOURCE_DIR}/man/${tool}.1)
        set_tests_properties(${tool}_man_page_lint PROPERTIES FAIL_REGULAR_EXPRESSION "."
          LABELS docs)
      endif()
    endforeach()
  endif()

  # The Debian package, built by cpack and checked by lintian: no error and
  # no warning.
  find_program(THICKET_LINTIAN lintian)
  find_program(THICKET_CPACK cpack HINTS ${CMAKE_COMMAND}/..)
  if(THICKET_LINTIAN AND THICKET_CPACK AND THICKET_DPKG_SHLIBDEPS)
    add_test(NAME package_lintian
      COMMAND ${CMAKE_COMMAND} -DTHICKET_CHECK=package
        -DCPACK=${THICKET_CPACK} -DLINTIAN=${THICKET_LINTIAN}
        -DBUILD_DIR=${CMAKE_CURRENT_BINARY_DIR}
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/package-test -P ${thicketScript})
    set_tests_properties(package_lintian PROPERTIES LABELS package COST 40)
  endif()
endif()
