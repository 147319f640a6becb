# The browser build (emcmake cmake, driven by scripts/web): the engine as a Web Worker script,
# tarvok-threads.js or tarvok-single.js with its .wasm, from the same sources as the console
# program. TARVOK_WEB_VARIANT chooses:
#   threads  the engine on a thread of its own and the helpers on theirs (the page must be
#            cross-origin isolated: shared memory needs it)
#   single   one thread, for any page; the program pauses at its input so that the worker can
#            take messages while it searches
set(TARVOK_WEB_VARIANT "threads" CACHE STRING "Browser build: threads or single")
# The table prober learns the byte order from the system's headers, and knows none for the web:
# WebAssembly is little-endian.
target_compile_definitions(tarvok-fathom PRIVATE _LITTLE_ENDIAN=1234 _BIG_ENDIAN=4321
                                                 _BYTE_ORDER=1234 __ENDIAN_DEFINED=1)
set(_web ${CMAKE_SOURCE_DIR}/web/engine)
set_target_properties(tarvok PROPERTIES OUTPUT_NAME tarvok-${TARVOK_WEB_VARIANT} SUFFIX .js)
set(_web_link
    -sENVIRONMENT=worker
    # The tab's memory grows with the table, up to the 4 GB a WebAssembly program can address.
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sMAXIMUM_MEMORY=4GB
    # The search's recursion: the console program's threads have 8 MB.
    -sTOTAL_STACK=8MB
    -sEXIT_RUNTIME=0 -Wno-pthreads-mem-growth
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    --pre-js ${_web}/worker.js)
if(TARVOK_WEB_VARIANT STREQUAL "threads")
  target_compile_options(tarvok-core PUBLIC -pthread)
  target_compile_options(tarvok-fathom PUBLIC -pthread)
  list(APPEND _web_link -pthread -sPROXY_TO_PTHREAD=1 -sDEFAULT_PTHREAD_STACK_SIZE=8MB
       # Workers for the helpers are made ahead, as many as the machine has cores: a thread
       # asked for later has to wait for the browser to start one.
       "-sPTHREAD_POOL_SIZE=Math.min(navigator.hardwareConcurrency||4,32)"
       -sPTHREAD_POOL_SIZE_STRICT=0
       -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_tarvok_page_line)
elseif(TARVOK_WEB_VARIANT STREQUAL "single")
  # The engine thinks on the command loop's thread, which takes the page's lines at its polls.
  target_compile_definitions(tarvok-core PUBLIC TARVOK_NO_THREADS)
  list(APPEND _web_link -sASYNCIFY=1
       "-sASYNCIFY_IMPORTS=['tarvok_wait_for_line','tarvok_take_messages']"
       # The search's whole stack is saved at each pause.
       -sASYNCIFY_STACK_SIZE=1048576
       --js-library ${_web}/lines.js)
else()
  message(FATAL_ERROR "TARVOK_WEB_VARIANT must be threads or single, not ${TARVOK_WEB_VARIANT}")
endif()
target_link_options(tarvok PRIVATE ${_web_link})
set_property(TARGET tarvok APPEND PROPERTY LINK_DEPENDS ${_web}/worker.js ${_web}/lines.js)
