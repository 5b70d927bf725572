# The fuzz targets, by name: each is fuzz/<Name>Fuzzer.cpp, built as fuzz_<name> with its seed
# corpus in fuzz/corpus/<name>. Shared by the fuzz project and the build that runs their seeds.
set(PARLAVINETTO_FUZZ_TARGETS
  mode_file:ModeFile
  settings_file:SettingsFile
  metadata:Metadata
  user_defaults:UserDefaults
  wav_file:WavFile
  audio_file:AudioFile
  whisper_model:WhisperModel
  downloaded_model:DownloadedModel
  chat_stream:ChatStream
  service_answers:ServiceAnswers)
