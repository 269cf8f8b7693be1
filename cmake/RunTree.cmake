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

# Sample loadout files (".ldt") of the loadout editor: data/loadouts/<plane>/ to
# Resource/Loadouts/<plane>/, refreshed only when the source changes (the editor saves there).
file(GLOB_RECURSE VEXA_LOADOUTS CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/data/loadouts ${CMAKE_SOURCE_DIR}/data/loadouts/*.ldt)
set(loadout_stamps)
foreach(l ${VEXA_LOADOUTS})
  add_custom_command(OUTPUT ${VEXA_RUN_DIR}/Resource/Loadouts/${l}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/loadouts/${l} ${VEXA_RUN_DIR}/Resource/Loadouts/${l}
    DEPENDS ${CMAKE_SOURCE_DIR}/data/loadouts/${l} COMMENT "run tree: Resource/Loadouts/${l}")
  list(APPEND loadout_stamps ${VEXA_RUN_DIR}/Resource/Loadouts/${l})
endforeach()
add_custom_target(run_tree_loadouts DEPENDS ${loadout_stamps})
add_dependencies(run_tree run_tree_loadouts)
