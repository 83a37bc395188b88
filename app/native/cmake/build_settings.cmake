# Writes the build settings compiled into the executable, on every build, from
# what they are at that moment: the environment first, then the .env files the
# front end's build reads (in its order: .env, .env.local, .env.production,
# .env.production.local, a later file winning), then the built-in default.
# Run by the plim_build_settings target:
#   cmake -DENV_DIR=... -DBACKEND_DOMAIN=... -DOUT=... -P build_settings.cmake
# The output is rewritten only when a value changed, so an unchanged setting
# rebuilds nothing.

cmake_minimum_required(VERSION 3.25)

# name in the environment | name in the generated source | default
set(settings
    "BUILD_SUPABASE_URL|BACKEND_URL|"
    "PLIM_UPDATER_PUBKEY|UPDATER_PUBKEY|"
    "TR_GITHUB_CLIENT_ID|GITHUB_CLIENT_ID|"
    "PLIM_FX_URL|FX_URL|https://api.frankfurter.dev")

# NAME=value lines as the front end's build reads them: an optional
# "export ", a value in matching quotes taken as it is (a comment may
# follow), an unquoted one cut at "#" and trimmed.
function(read_env_file file)
  file(STRINGS "${file}" lines)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*(export[ \t]+)?([A-Za-z_][A-Za-z0-9_.-]*)[ \t]*=(.*)$")
      continue()
    endif()
    set(name "${CMAKE_MATCH_2}")
    string(STRIP "${CMAKE_MATCH_3}" value)
    # (One test at a time: a later failed match clears the earlier's groups.)
    if(value MATCHES "^\"([^\"]*)\"[ \t]*(#.*)?$")
      set(value "${CMAKE_MATCH_1}")
    elseif(value MATCHES "^'([^']*)'[ \t]*(#.*)?$")
      set(value "${CMAKE_MATCH_1}")
    elseif(value MATCHES "^`([^`]*)`[ \t]*(#.*)?$")
      set(value "${CMAKE_MATCH_1}")
    else()
      string(REGEX REPLACE "#.*" "" value "${value}")
      string(STRIP "${value}" value)
    endif()
    set("file_${name}" "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

foreach(name IN ITEMS .env .env.local .env.production .env.production.local)
  if(EXISTS "${ENV_DIR}/${name}")
    read_env_file("${ENV_DIR}/${name}")
  endif()
endforeach()

if(BACKEND_DOMAIN MATCHES "[\"\\\\\n\r]")
  message(FATAL_ERROR "The build setting PLIM_BACKEND_DOMAIN holds a quote, backslash or line break")
endif()
set(definitions "const char* const BACKEND_DOMAIN = \"${BACKEND_DOMAIN}\";\n")
foreach(entry IN LISTS settings)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 variable)
  list(GET entry 1 symbol)
  list(GET entry 2 value)
  if(DEFINED ENV{${variable}})
    set(value "$ENV{${variable}}")
  elseif(DEFINED "file_${variable}")
    set(value "${file_${variable}}")
  endif()
  # Compiled in as a plain string literal: nothing in it may end the literal.
  if(value MATCHES "[\"\\\\\n\r]")
    message(FATAL_ERROR "The build setting ${variable} holds a quote, backslash or line break")
  endif()
  string(APPEND definitions "const char* const ${symbol} = \"${value}\";\n")
endforeach()

set(content "// Generated on every build by cmake/build_settings.cmake; do not edit.
#include \"build_settings.hpp\"

namespace plim::generated {
${definitions}}  // namespace plim::generated
")
include("${CMAKE_CURRENT_LIST_DIR}/write_if_changed.cmake")
plim_write_if_changed("${OUT}" "${content}")
