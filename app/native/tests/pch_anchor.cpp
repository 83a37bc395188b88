// The object the test sources' shared precompiled header is made for.
