if(QUENTOR_WITH_QT)
  quentor_add_test(platform_qt_layout_test TIER unit
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/qt_layout_test.cpp
    LIBS q_platform_qt)
endif()
