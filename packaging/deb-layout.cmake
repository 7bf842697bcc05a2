# Run by CPack on the staged tree before it becomes the .deb: Debian keeps games
# in /usr/games (policy 11.11). ../share/quartet from there is the same content.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(EXISTS "${usr}/bin/quartet")
  file(RENAME "${usr}/bin" "${usr}/games")
endif()
