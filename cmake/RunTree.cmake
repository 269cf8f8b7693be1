# Hand-written settings from data/settings go to the top of the run tree; the program
# rewrites some of them (volumes, system profile), so a copy is only refreshed when the
# source changes.
file(MAKE_DIRECTORY ${VEXA_RUN_DIR})
file(GLOB VEXA_SETTINGS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/settings/*)
# Weapons.ibx lives in Resource\WeaponsMotion, stamped (tools/stamp).
list(FILTER VEXA_SETTINGS EXCLUDE REGEX "/Weapons\\.ibx$")
set(settings_stamps)
foreach(s ${VEXA_SETTINGS})
  get_filename_component(n ${s} NAME)
  add_custom_command(OUTPUT ${VEXA_RUN_DIR}/${n}
    COMMAND ${CMAKE_COMMAND} -E copy ${s} ${VEXA_RUN_DIR}/${n}
    DEPENDS ${s} COMMENT "run tree: ${n}")
  list(APPEND settings_stamps ${VEXA_RUN_DIR}/${n})
endforeach()
add_custom_target(run_tree_settings DEPENDS ${settings_stamps})
add_dependencies(run_tree run_tree_settings)
