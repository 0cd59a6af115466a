# The web importer's parts of savorlark_core: the Modest HTML parser and the built-in rule
# files as resources under ":/packages/recipe_web_importer/assets/rules/...".
# Modest is opened at the first web page read (modest_library.h), not linked: its headers only.
target_link_libraries(savorlark_core PUBLIC m ${CMAKE_DL_LIBS})
file(GLOB importer_rule_files CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/recipe_web_importer/assets/rules/recipe/*.json
  ${CMAKE_CURRENT_SOURCE_DIR}/recipe_web_importer/assets/rules/url/*.json)
qt_add_resources(savorlark_core recipe_web_importer_rules
  PREFIX /packages/recipe_web_importer
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/recipe_web_importer
  FILES ${importer_rule_files})

# The page view for pages that need their scripts run. The program links savorlark_webengine,
# which holds no Qt WebEngine: it loads the page-view module (savorlark_webengine_view, the only
# target that links Qt WebEngine) from the program's folder when the first such page comes, so
# a start never maps Chromium. Without Qt WebEngine the module is not built and headless fetches
# fail with "not found", keeping the plain fetch.
set(webengine_dir ${CMAKE_CURRENT_SOURCE_DIR}/recipe_web_importer/webengine)
add_library(savorlark_webengine STATIC ${webengine_dir}/recipe_web_engine_view.cpp
            ${webengine_dir}/recipe_web_engine_view.h ${webengine_dir}/script_page.h)
target_include_directories(savorlark_webengine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(savorlark_webengine PUBLIC savorlark_core savorlark_qt_defs PRIVATE savorlark_warnings)
find_package(Qt6 6.4 QUIET COMPONENTS WebEngineCore)
if(Qt6WebEngineCore_FOUND)
  add_library(savorlark_webengine_view MODULE ${webengine_dir}/web_engine_script_page.cpp ${webengine_dir}/script_page.h)
  target_link_libraries(savorlark_webengine_view PRIVATE Qt6::WebEngineCore savorlark_qt_defs savorlark_warnings)
  set_target_properties(savorlark_webengine_view PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(savorlark_webengine_view PRIVATE "LINKER:--no-undefined")
  # Whatever links the loader gets the module built beside it.
  add_dependencies(savorlark_webengine savorlark_webengine_view)
endif()
