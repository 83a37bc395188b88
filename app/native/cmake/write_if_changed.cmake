# Shared by the build-time generators (run with cmake -P): writes a generated
# source only when its text changed, since rewriting an unchanged file would
# recompile it on every build.
function(plim_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
