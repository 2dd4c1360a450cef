target_sources(zel_core PRIVATE data/ChatNotifier.h data/ChatNotifier.cpp)
