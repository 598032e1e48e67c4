# Creates the installed layout of the application folder, keeping whatever an
# operator already has there.
file(MAKE_DIRECTORY "${APP_DIR}/数据库/摇号数据" "${APP_DIR}/数据库/中签数据" "${APP_DIR}/LOOG")
if(NOT EXISTS "${APP_DIR}/Parameter.ini")
  file(COPY "${ASSETS_DIR}/Parameter.ini" DESTINATION "${APP_DIR}")
endif()
file(GLOB samples "${ASSETS_DIR}/samples/*")
foreach(sample ${samples})
  get_filename_component(name "${sample}" NAME)
  if(NOT EXISTS "${APP_DIR}/assets/${name}")
    file(COPY "${sample}" DESTINATION "${APP_DIR}/assets")
  endif()
endforeach()
