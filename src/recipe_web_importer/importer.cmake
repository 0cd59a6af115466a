# The web importer's parts of savorlark_core: the Modest HTML parser and the built-in rule
# files as resources under ":/packages/recipe_web_importer/assets/rules/...".
target_link_libraries(savorlark_core PUBLIC modest m)
file(GLOB importer_rule_files CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/recipe_web_importer/assets/rules/recipe/*.json
  ${CMAKE_CURRENT_SOURCE_DIR}/recipe_web_importer/assets/rules/url/*.json)
qt_add_resources(savorlark_core recipe_web_importer_rules
  PREFIX /packages/recipe_web_importer
  BASE ${CMAKE_CURRENT_SOURCE_DIR}/recipe_web_importer
  FILES ${importer_rule_files})

# The headless page fetch needs Qt WebEngine, which brings the Quick stack along; it lives in
# its own small library that the program links, so savorlark_core stays free of it.
find_package(Qt6 6.4 QUIET COMPONENTS WebEngineCore)
if(Qt6WebEngineCore_FOUND)
  file(GLOB webengine_sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/recipe_web_importer/webengine/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/recipe_web_importer/webengine/*.h)
  if(webengine_sources)
    add_library(savorlark_webengine STATIC ${webengine_sources})
    target_include_directories(savorlark_webengine PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(savorlark_webengine PUBLIC savorlark_core Qt6::WebEngineCore savorlark_qt_defs
                          PRIVATE savorlark_warnings)
  endif()
endif()
