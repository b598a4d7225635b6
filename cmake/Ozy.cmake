# Build conventions shared by every library, program and test of the project.

find_program(OZY_CCACHE ccache)
if(OZY_CCACHE)
  # A fixed base directory lets a fresh clone reuse the cache of another checkout.
  set(_launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                CCACHE_SLOPPINESS=pch_defines,time_macros ${OZY_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

# lld links the ~150 programs and tests, each against large static libraries, in a fraction
# of the CPU time of the default BFD linker.
option(OZY_USE_LLD "Link with lld when it is installed" ON)
if(OZY_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld OZY_HAVE_LLD)
  if(OZY_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Unity builds compile a target's sources in batches, so the headers every file of a unit
# shares are parsed once per batch instead of once per file. A target whose sources cannot
# share a translation unit (equal names in anonymous namespaces, file-local macros) is listed
# in OZY_NO_UNITY with the reason. Off by default: a batch names its sources by absolute
# path, so ccache cannot share it between checkouts, and editing one file recompiles its whole
# batch; CI, which builds from nothing once, turns it on.
option(OZY_UNITY_BUILD "Compile each target's sources in batches" OFF)
set(OZY_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
set(OZY_NO_UNITY
    bench_widgets # every benchmark file has its own kRows
    server_medicine_service_test # each suite names its own operators (Pharmacist, Nurse, Store)
)
# Single files that stay out of their target's batches, each for a file-local helper or
# constant whose name another file of the same target also defines for itself.
set(OZY_NO_UNITY_SOURCES
    src/platform/rtl/SysUtils.cpp # IsBlank, QuotedStr, SameText (Strings.cpp, IniFile.cpp)
    src/platform/rtl/Currency.cpp # Pow10 (Decimal.cpp)
    src/platform/dataaccess/DAField.cpp # TextOf (DAFilterExpr.cpp)
    src/platform/dataaccess/DADataTableEdit.cpp # kRankGap (DADataTableCursor.cpp)
    src/platform/dataaccess/DAWhereText.cpp # Refuse (DAWhereSql.cpp)
    src/platform/report/PreparedReport.cpp # MaxPages (ReportRenderer.cpp)
    src/framework/App_DAModel/DataTableUtils.cpp # IsEditing (CustomDataAccess.cpp)
    src/framework/App_DAView/views/CustomGridDataView.cpp # AttributePresent, AttributeBool
    src/framework/App_DevExpress/views/BuildCardTreeViews.cpp # ErrorText, HasAttribute
    src/framework/App_DevExpress/views/BuildEditProperties.cpp # ErrorText, LogLine
    src/framework/App_DevExpress/views/BuildChartPivot.cpp # LogLine (buildattr::LogLine, used by others)
    src/framework/ScriptBindings/App_DAModel/ContainerMembers.cpp # DestroySelf
    src/framework/ScriptBindings/App_DAModel/CustomDataMembers.cpp # DestroySelf
    src/framework/ScriptBindings/App_DAView/EditorBindings.cpp # Destructor
    tests/platform/rtl/VariantTest.cpp # At, Cur, Dec
    tests/platform/rtl/DisplayFormatTest.cpp # Cur, Dec
    tests/platform/report/GroupTotalsTest.cpp # Wrap
    tests/platform/widgets/TreeListTest.cpp # fName (CardViewTest.cpp)
    tests/framework/App_DAView/GridDataViewServerTest.cpp # System (DataViewServerTest.cpp)
    bench/grid/TreeBench.cpp # Big
)

function(ozy_unity target)
  if(NOT OZY_UNITY_BUILD OR target IN_LIST OZY_NO_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${OZY_UNITY_BATCH_SIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A source included into a batch counts as a header to GCC, which then warns about every
    # private class in it with a member of a type from the file's anonymous namespace.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(_sources ${target} SOURCES)
  foreach(_s ${_sources})
    get_filename_component(_abs ${_s} ABSOLUTE)
    file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
    if(_rel IN_LIST OZY_NO_UNITY_SOURCES)
      set_source_files_properties(${_s} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  ozy_automoc_if_needed(${target})
  ozy_unity_mocs(${target})
endfunction()

# Compiles a unity target's moc output inside its last batch instead of in a translation unit
# of its own: mocs_compilation.cpp includes every moc file of the target, and compiled alone it
# parses again the headers that the batches have just parsed. AUTOMOC still writes the file;
# the target no longer compiles it but includes it from a source of its own.
function(ozy_unity_mocs target)
  get_target_property(_automoc ${target} AUTOMOC)
  if(NOT _automoc)
    return()
  endif()
  get_target_property(_bin ${target} BINARY_DIR)
  get_target_property(_autogen ${target} AUTOGEN_BUILD_DIR)
  if(NOT _autogen)
    set(_autogen ${_bin}/${target}_autogen)
  endif()
  set(_mocs ${_autogen}/mocs_compilation.cpp)
  set_source_files_properties(${_mocs} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  set(_includer ${_bin}/${target}_unity_mocs.cpp)
  file(CONFIGURE OUTPUT ${_includer} CONTENT "#include \"${_mocs}\"\n")
  target_sources(${target} PRIVATE ${_includer})
endfunction()

# Turns AUTOMOC off for a target none of whose sources, nor the headers next to its .cpp
# files (the ones AUTOMOC itself looks at), declares a moc class or namespace. Such a target
# would otherwise still get a moc step and an empty mocs_compilation.cpp that, with the
# precompiled header, takes seconds to compile. Only for builds from nothing:
# the decision is taken at configure time, so in an incremental build a Q_OBJECT added later
# would go unseen until the next configure.
function(ozy_automoc_if_needed target)
  get_target_property(_sources ${target} SOURCES)
  foreach(_s ${_sources})
    get_filename_component(_abs ${_s} ABSOLUTE)
    set(_files ${_abs})
    if(_abs MATCHES "\\.(cpp|cc|cxx)$")
      get_filename_component(_dir ${_abs} DIRECTORY)
      get_filename_component(_stem ${_abs} NAME_WLE)
      list(APPEND _files ${_dir}/${_stem}.h ${_dir}/${_stem}_p.h ${_dir}/${_stem}.hpp)
    endif()
    foreach(_f ${_files})
      if(EXISTS ${_f})
        file(STRINGS ${_f} _hit REGEX "Q_(OBJECT|GADGET|NAMESPACE|PLUGIN_METADATA)" LIMIT_COUNT 1)
        if(_hit)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

option(OZY_WARNINGS_AS_ERRORS "Fail the build on any compiler warning" OFF)

function(ozy_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(OZY_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
endfunction()

# Precompiled headers, built once per kind and reused by every target: a PCH must be built
# with the same code-model flags and Qt module definitions as its users, so there is one for
# QtCore, QtGui and QtWidgets users, and for tests a second set that adds GoogleTest. Qt makes
# programs compile with -fPIC like libraries, so one PCH of a kind serves both (GCC's
# -Winvalid-pch, an error with -Werror, would say if a program's flags ever differ). The lists
# stay short on purpose: every translation unit maps the whole PCH, and a PCH of entire Qt
# modules (hundreds of MB) cost more to load than it saved.
set(OZY_PCH_DIR ${CMAKE_BINARY_DIR}/pch)
# Written only when it changes, so a re-configure does not rebuild the holders.
file(CONFIGURE OUTPUT ${OZY_PCH_DIR}/pch_dummy.cpp CONTENT "int ozy_pch_dummy() { return 0; }\n")
set(OZY_PCH_core_HEADERS
    <QString> <QStringList> <QByteArray> <QVariant> <QObject> <QPointer> <QList> <QHash> <QMap>
    <QSet> <QDateTime> <QFile> <QDir> <QFileInfo>
    <vector> <memory> <functional> <string> <algorithm> <optional>)
set(OZY_PCH_gui_HEADERS ${OZY_PCH_core_HEADERS} <QColor> <QFont> <QImage>)
set(OZY_PCH_widgets_HEADERS ${OZY_PCH_gui_HEADERS} <QWidget>)
set(OZY_PCH_core_QT Qt6::Core)
set(OZY_PCH_gui_QT Qt6::Gui)
set(OZY_PCH_widgets_QT Qt6::Widgets)
set(OZY_PCH_KINDS core gui widgets)
if(OZY_BUILD_TESTS)
  foreach(_kind core gui widgets)
    set(OZY_PCH_${_kind}_test_HEADERS ${OZY_PCH_${_kind}_HEADERS} <gtest/gtest.h>)
    set(OZY_PCH_${_kind}_test_QT ${OZY_PCH_${_kind}_QT} GTest::gtest)
    list(APPEND OZY_PCH_KINDS ${_kind}_test)
  endforeach()
endif()
foreach(_kind ${OZY_PCH_KINDS})
  set(_t ozy_pch_${_kind}_lib)
  add_library(${_t} STATIC ${OZY_PCH_DIR}/pch_dummy.cpp)
  target_link_libraries(${_t} PRIVATE ${OZY_PCH_${_kind}_QT})
  target_compile_options(${_t} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_compile_definitions(${_t} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
  target_precompile_headers(${_t} PRIVATE ${OZY_PCH_${_kind}_HEADERS})
  set_target_properties(${_t} PROPERTIES AUTOMOC OFF EXCLUDE_FROM_ALL ON)
endforeach()

# Collects into <out> every target that <target> links, directly or through others.
function(ozy_link_closure target out)
  set(_seen ${${out}})
  set(_queue ${target})
  while(_queue)
    list(POP_FRONT _queue _t)
    if(NOT TARGET ${_t} OR _t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_alias ${_t} ALIASED_TARGET)
    if(_alias)
      list(APPEND _queue ${_alias})
    endif()
    foreach(_prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_libs ${_t} ${_prop})
      if(_libs)
        foreach(_l ${_libs})
          # Strip generator expressions such as $<LINK_ONLY:x>.
          string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" _l "${_l}")
          list(APPEND _queue ${_l})
        endforeach()
      endif()
    endforeach()
  endwhile()
  set(${out} ${_seen} PARENT_SCOPE)
endfunction()

# The PCH kind follows the real link line: whichever of QtWidgets, QtGui or only QtCore the
# target reaches through everything it links, with GoogleTest when it links that.
function(ozy_pch target)
  set(_closure "")
  ozy_link_closure(${target} _closure)
  set(_kind core)
  if("Qt6::Widgets" IN_LIST _closure)
    set(_kind widgets)
  elseif("Qt6::Gui" IN_LIST _closure)
    set(_kind gui)
  endif()
  if(OZY_BUILD_TESTS AND "GTest::gtest" IN_LIST _closure)
    set(_kind ${_kind}_test)
  endif()
  set(_holder ozy_pch_${_kind}_lib)
  target_precompile_headers(${target} REUSE_FROM ${_holder})
  add_dependencies(${target} ${_holder})
endfunction()

# Includes carry their folder: sources under src/ include "platform/rtl/Variant.h", the server's
# sources "core/Accounts.h", and tests, benchmarks and fuzz targets their own helpers from the
# project root ("tests/support/TestSupport.h").
function(ozy_include_root out)
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX MATCH "^[^/]+" _area "${_rel}")
  if(_area STREQUAL "src" OR _area STREQUAL "server")
    set(${out} ${PROJECT_SOURCE_DIR}/${_area} PARENT_SCOPE)
  else()
    set(${out} ${PROJECT_SOURCE_DIR} PARENT_SCOPE)
  endif()
endfunction()

# ozy_library(<name> [SOURCES files...] [DEPS libs...] [PRIVATE_DEPS libs...])
# Without SOURCES, every .cpp/.h of the folder (not its subfolders) is used.
function(ozy_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  ozy_include_root(_root)
  target_include_directories(${name} PUBLIC ${_root})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  ozy_warnings(${name})
  ozy_pch(${name})
  ozy_unity(${name})
endfunction()

# ozy_program(<name> [SOURCES ...] [DEPS ...])
function(ozy_program name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_executable(${name} ${A_SOURCES})
  ozy_include_root(_root)
  target_include_directories(${name} PRIVATE ${_root})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  ozy_warnings(${name})
  ozy_pch(${name})
  ozy_unity(${name})
endfunction()

# ozy_test(<name> [SOURCES ...] DEPS ... [GUI] [TIMEOUT <seconds>] [PROGRAM <program> | OWN_PROGRAM])
# One CTest entry <name>. GUI tests get a QApplication (offscreen); the others a QCoreApplication.
# With PROGRAM the sources join the merged test program <program> (made by the first ozy_test
# naming it; GUI must agree), and the entry runs only the tests defined in these sources, still
# in a process of its own: a folder's tests then cost one set of unity batches, one moc step and
# one link instead of one each per entry. <name> is then a target that builds the program.
# A folder that sets OZY_TEST_PROGRAM merges all its tests so: those without GUI into
# ${OZY_TEST_PROGRAM}, those with GUI into ${OZY_TEST_PROGRAM}_gui. OWN_PROGRAM (or a folder
# without OZY_TEST_PROGRAM) gives the entry an executable <name> of its own, for a test that
# needs its process to itself (a replaced operator new, a process-wide table it fills).
function(ozy_test name)
  cmake_parse_arguments(A "GUI;OWN_PROGRAM" "TIMEOUT;PROGRAM" "SOURCES;DEPS" ${ARGN})
  if(NOT A_PROGRAM AND NOT A_OWN_PROGRAM AND OZY_TEST_PROGRAM)
    set(A_PROGRAM ${OZY_TEST_PROGRAM})
    if(A_GUI)
      string(APPEND A_PROGRAM _gui)
    endif()
  endif()
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(A_GUI)
    set(_main ozy_test_main_gui)
  else()
    set(_main ozy_test_main_core)
  endif()
  if(A_PROGRAM)
    set(_exe ${A_PROGRAM})
    if(NOT TARGET ${_exe})
      add_executable(${_exe})
      target_link_libraries(${_exe} PRIVATE ${_main})
      target_include_directories(${_exe} PRIVATE ${PROJECT_SOURCE_DIR})
      set_target_properties(${_exe} PROPERTIES OZY_TEST_MAIN ${_main})
      ozy_warnings(${_exe})
      # The precompiled header's kind and the unity batches need every source and library.
      cmake_language(EVAL CODE "cmake_language(DEFER CALL ozy_finish_test_program [[${_exe}]])")
    else()
      get_target_property(_was ${_exe} OZY_TEST_MAIN)
      if(NOT _was STREQUAL _main)
        message(FATAL_ERROR "ozy_test(${name}): ${_exe} holds tests with and without GUI")
      endif()
    endif()
    get_target_property(_have ${_exe} SOURCES)
    set(_rels "")
    foreach(_s ${A_SOURCES})
      get_filename_component(_abs ${_s} ABSOLUTE)
      if(NOT _abs IN_LIST _have)
        target_sources(${_exe} PRIVATE ${_abs})
      endif()
      file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_abs})
      list(APPEND _rels ${_rel})
    endforeach()
    target_link_libraries(${_exe} PRIVATE ${A_DEPS})
    add_custom_target(${name})
    add_dependencies(${name} ${_exe})
    list(JOIN _rels "," _list)
    set(_command ${_exe} --ozy_sources=${_list})
  else()
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${_main} ${A_DEPS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    ozy_warnings(${name})
    ozy_pch(${name})
    ozy_unity(${name})
    set(_command ${name})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${_command})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;OZY_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

function(ozy_finish_test_program exe)
  ozy_pch(${exe})
  ozy_unity(${exe})
endfunction()

function(ozy_add_subdirectories_if dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every direct subfolder of <dir> that has a CMakeLists.txt, in name order.
function(ozy_add_subdirectories dir)
  file(GLOB _children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT _children)
  foreach(_c ${_children})
    if(IS_DIRECTORY ${_c} AND EXISTS ${_c}/CMakeLists.txt)
      add_subdirectory(${_c})
    endif()
  endforeach()
endfunction()

# ozy_fuzz(<name> SOURCES ... DEPS ... [INSTRUMENT <files>... FROM <libraries>...] CORPUS <dirs or files>...)
# The sources define LLVMFuzzerTestOneInput. Every build makes <name>_replay, which feeds
# each file of the corpus to it once (a CTest entry); with OZY_BUILD_FUZZ and clang it
# also makes the libFuzzer binary <name>. INSTRUMENT lists library sources that the fuzzer
# compiles into itself so that its coverage instrumentation reaches them; the replay needs no
# instrumentation and links the FROM libraries instead of compiling those sources again.
function(ozy_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;INSTRUMENT;FROM;CORPUS" ${ARGN})
  if(A_INSTRUMENT AND NOT A_FROM)
    message(FATAL_ERROR "ozy_fuzz(${name}): INSTRUMENT needs the libraries they come FROM")
  endif()
  add_executable(${name}_replay ${A_SOURCES})
  target_include_directories(${name}_replay PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_replay PRIVATE fuzz_replay_main ${A_FROM} ${A_DEPS})
  ozy_warnings(${name}_replay)
  if(OZY_UNITY_BUILD)
    ozy_automoc_if_needed(${name}_replay)
  endif()
  if(OZY_BUILD_TESTS)
    add_test(NAME ${name}_replay COMMAND ${name}_replay ${A_CORPUS})
    set_tests_properties(${name}_replay PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(OZY_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${A_SOURCES} ${A_INSTRUMENT})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  endif()
endfunction()

# Adds every folder below the current one that has a CMakeLists.txt, except support folders
# (and their subfolders), which their users add themselves.
function(ozy_add_leaf_subdirectories)
  file(GLOB_RECURSE _lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_l ${_lists})
    get_filename_component(_d ${_l} DIRECTORY)
    file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR} ${_d})
    if(NOT _rel MATCHES "(^|/)support(/|$)")
      add_subdirectory(${_d})
    endif()
  endforeach()
endfunction()
