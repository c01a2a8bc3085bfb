# Run while installing: writes the D-Bus service that starts the program,
# naming it by its full installed path, which is known only now (the
# package installs under another prefix than the build's). Set before:
# JOTTERLY_APP_ID, JOTTERLY_BINDIR, JOTTERLY_SERVICE_IN, JOTTERLY_SERVICE_OUT.
if(IS_ABSOLUTE "${JOTTERLY_BINDIR}")
  set(JOTTERLY_EXEC "${JOTTERLY_BINDIR}/jotterly")
else()
  set(JOTTERLY_EXEC "${CMAKE_INSTALL_PREFIX}/${JOTTERLY_BINDIR}/jotterly")
endif()
# The bus splits Exec into words as a shell does: a path with blanks is quoted.
if(JOTTERLY_EXEC MATCHES "[ \t]")
  set(JOTTERLY_EXEC "\"${JOTTERLY_EXEC}\"")
endif()
configure_file("${JOTTERLY_SERVICE_IN}" "${JOTTERLY_SERVICE_OUT}" @ONLY)
