// Placeholder until the GStreamer device lands.
