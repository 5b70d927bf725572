/*
 * Records from and controls PulseAudio devices by turning libpulse's asynchronous calls into
 * blocking ones. Each public method first gets a live Connection from connection(), then takes the
 * lock of its threaded main loop, starts an operation and sleeps in await() until a callback on
 * the loop's thread has filled a query struct and signalled. Recording is the exception: after
 * opening, PulseRecordStream pushes chunks and failures from the loop's thread. A stream shares
 * ownership of its Connection, so it keeps working on it when the backend moves on to a new one.
 */
#include "Platform/linux/PulseAudioBackend.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <pulse/pulseaudio.h>

namespace {

AudioBackendError makeError(AudioBackendError::Kind kind, const QString& description) {
    return AudioBackendError{kind, description};
}

// PulseAudio has no 64-bit float samples; connect() turns the empty result into an error.
std::optional<pa_sample_format_t> toPulse(AudioSampleType type) {
    switch (type) {
    case AudioSampleType::int16:
        return PA_SAMPLE_S16LE;
    case AudioSampleType::int32:
        return PA_SAMPLE_S32LE;
    case AudioSampleType::float32:
        return PA_SAMPLE_FLOAT32LE;
    case AudioSampleType::float64:
        return std::nullopt;
    }
    return std::nullopt;
}

// Formats without a match are described as float32. A 24-bit source is thus reported as float32,
// and a stream opened without a sample type asks for float32 as well, leaving the conversion to
// the server.
AudioStreamFormat fromPulse(const pa_sample_spec& spec) {
    AudioStreamFormat format;
    switch (spec.format) {
    case PA_SAMPLE_S16LE:
        format.sampleType = AudioSampleType::int16;
        break;
    case PA_SAMPLE_S32LE:
        format.sampleType = AudioSampleType::int32;
        break;
    default:
        format.sampleType = AudioSampleType::float32;
        break;
    }
    format.sampleRate = spec.rate;
    format.channels = spec.channels;
    return format;
}

// Only formats we can read are passed on as the source's own; others are asked for as float.
pa_sample_format_t readableFormat(pa_sample_format_t format) {
    switch (format) {
    case PA_SAMPLE_S16LE:
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_FLOAT32LE:
        return format;
    default:
        return PA_SAMPLE_FLOAT32LE;
    }
}

} // namespace

// The main loop and the context. Every call into libpulse holds the loop's lock.
class PulseAudioBackend::Connection {
public:
    // Not for use in libpulse callbacks: they already run with the lock held, and the loop's own
    // thread must not call pa_threaded_mainloop_lock.
    struct Lock {
        explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        pa_threaded_mainloop* loop_;
    };

    // None when no connection could be made; `refusal` then says why.
    static std::shared_ptr<Connection> connect(const QString& server, AudioBackendError& refusal) {
        // The constructor is private, which rules out make_shared. When start() fails half-way,
        // the reason is read from the context first and the destructor then releases whatever was
        // made.
        auto connection = std::shared_ptr<Connection>(new Connection());
        if (!connection->start(server)) {
            refusal = connection->refusal();
            return nullptr;
        }
        return connection;
    }

    // The loop is stopped first, and without its lock, because stopping joins the loop's thread.
    // After that no callback can run, so the context can be taken down unlocked; the loop goes
    // last as the context uses its API. The null checks serve a start() that failed early.
    ~Connection() {
        if (loop_) {
            pa_threaded_mainloop_stop(loop_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) {
            pa_threaded_mainloop_free(loop_);
        }
    }

    bool alive() {
        Lock lock(loop_);
        return pa_context_get_state(context_) == PA_CONTEXT_READY;
    }

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

    // Runs `issue` (which starts one operation) and waits until the operation is done.
    void await(pa_operation* operation) {
        // The caller holds the lock, which pa_threaded_mainloop_wait gives up while it sleeps so
        // that callbacks can run. A null operation returns at once, leaving the caller's struct at
        // its initial "not found" or "no success".
        if (!operation) {
            return;
        }
        // The wait is a loop because any signal wakes it, also one meant for something else. The
        // context is tested too: when the server goes away, the state callback signals and the
        // wait ends although the operation brought no answer.
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
               pa_context_get_state(context_) == PA_CONTEXT_READY) {
            pa_threaded_mainloop_wait(loop_);
        }
        pa_operation_unref(operation);
    }

    QString lastError() const { return QString::fromUtf8(pa_strerror(pa_context_errno(context_))); }

    // Whether the server itself is gone (rather than something it refused).
    bool serverGone() const {
        const auto state = pa_context_get_state(context_);
        return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
    }

private:
    AudioBackendError refusal() const {
        // Tells a server that runs but turns the program away (access or key errors) from one that
        // cannot be reached. Without a context there is no error number to ask for, and the
        // internal error counts as unavailable.
        const int error = context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL;
        const bool refused = error == PA_ERR_ACCESS || error == PA_ERR_AUTHKEY;
        return AudioBackendError{refused ? AudioBackendError::Kind::operationFailed
                                         : AudioBackendError::Kind::serverUnavailable,
                                 QString::fromUtf8(pa_strerror(error))};
    }

    Connection() = default;

    bool start(const QString& server) {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) {
            return false;
        }
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "parlavinetto");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "parlavinetto");
        context_ =
            pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "parlavinetto", properties);
        pa_proplist_free(properties);
        if (!context_) {
            return false;
        }
        pa_context_set_state_callback(
            context_,
            [](pa_context*, void* loop) {
                pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
            },
            loop_);
        const QByteArray address = server.toUtf8();
        // A null address lets libpulse pick the default server. NOAUTOSPAWN keeps the attempt from
        // starting a sound daemon when none runs.
        if (pa_context_connect(context_, server.isEmpty() ? nullptr : address.constData(),
                               PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return false;
        }
        // Locked before the loop's thread starts, so no state change can slip in between reading
        // the state and waiting for the next one. The calls above need no lock, as that thread
        // does not exist yet.
        Lock lock(loop_);
        if (pa_threaded_mainloop_start(loop_) < 0) {
            return false;
        }
        for (;;) {
            const auto state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                return true;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                return false;
            }
            pa_threaded_mainloop_wait(loop_);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

namespace {

using Connection = PulseAudioBackend::Connection;

struct ServerNames {
    Connection* connection;
    std::optional<QString> defaultSource;
    std::optional<QString> defaultSink;
};

// The server's default source and sink; none of them without a server.
ServerNames readServerNames(const std::shared_ptr<Connection>& live) {
    ServerNames names{live.get(), {}, {}};
    if (!live) {
        return names;
    }
    Connection::Lock lock(live->loop());
    auto* operation = pa_context_get_server_info(
        names.connection->context(),
        [](pa_context*, const pa_server_info* info, void* userdata) {
            auto* found = static_cast<ServerNames*>(userdata);
            if (info) {
                // A missing or empty name leaves the optional unset, so callers have one case to
                // test for "no default".
                if (info->default_source_name && *info->default_source_name) {
                    found->defaultSource = QString::fromUtf8(info->default_source_name);
                }
                if (info->default_sink_name && *info->default_sink_name) {
                    found->defaultSink = QString::fromUtf8(info->default_sink_name);
                }
            }
            pa_threaded_mainloop_signal(found->connection->loop(), 0);
        },
        &names);
    names.connection->await(operation);
    return names;
}

struct SourceQuery {
    Connection* connection;
    std::vector<AudioSourceInfo> sources;
    // Runs parallel to sources, as does volumes: the same index means the same device in all
    // three.
    std::vector<bool> monitors;
    std::vector<float> volumes;
    QString monitorOfSink;
    bool found = false;
};

// Called once per source and then once more with eol set, positive at the end of the list and
// negative on an error. That last call alone wakes the waiter. Everything is copied, since info is
// valid just during the call; an unknown name reaches the eol call first and leaves found false.
void collectSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    auto* query = static_cast<SourceQuery*>(userdata);
    if (eol != 0 || !info) {
        pa_threaded_mainloop_signal(query->connection->loop(), 0);
        return;
    }
    AudioSourceInfo source;
    source.name = QString::fromUtf8(info->name);
    source.description = QString::fromUtf8(info->description ? info->description : info->name);
    source.index = info->index;
    source.format = fromPulse(info->sample_spec);
    query->sources.push_back(source);
    query->monitors.push_back(info->monitor_of_sink != PA_INVALID_INDEX);
    // Channels are averaged on PulseAudio's own cubic scale before conversion. With one channel at
    // full volume and one at half of PA_VOLUME_NORM, the average is 0.75 and the linear result
    // about 0.42, not the mean of 1 and 0.125.
    query->volumes.push_back(float(pa_sw_volume_to_linear(pa_cvolume_avg(&info->volume))));
    query->found = true;
}

struct SinkQuery {
    Connection* connection = nullptr;
    bool found = false;
    float volume = 0;
    bool muted = false;
    QString monitorName;
    uint8_t channels = 0;
};

void collectSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* query = static_cast<SinkQuery*>(userdata);
    if (eol != 0 || !info) {
        pa_threaded_mainloop_signal(query->connection->loop(), 0);
        return;
    }
    query->found = true;
    query->volume = float(pa_sw_volume_to_linear(pa_cvolume_avg(&info->volume)));
    query->muted = info->mute != 0;
    query->monitorName = QString::fromUtf8(info->monitor_source_name ? info->monitor_source_name : "");
    // Kept for setSinkVolume(), which has to send a level for each channel.
    query->channels = info->volume.channels;
}

// Reads one source's state; the caller holds the loop's lock.
SourceQuery querySource(Connection& connection, const QByteArray& name) {
    SourceQuery query{&connection, {}, {}, {}, {}, false};
    connection.await(
        pa_context_get_source_info_by_name(connection.context(), name.constData(), &collectSource, &query));
    return query;
}

// Reads a sink's state; the caller holds the loop's lock.
SinkQuery querySink(Connection& connection, const QByteArray& name) {
    SinkQuery query;
    query.connection = &connection;
    connection.await(
        pa_context_get_sink_info_by_name(connection.context(), name.constData(), &collectSink, &query));
    return query;
}

struct SuccessWait {
    Connection* connection;
    bool success = false;
};

void signalSuccess(pa_context*, int success, void* userdata) {
    auto* wait = static_cast<SuccessWait*>(userdata);
    wait->success = success != 0;
    pa_threaded_mainloop_signal(wait->connection->loop(), 0);
}

pa_volume_t toPulseVolume(float volume) {
    // Written as a negation so that NaN, for which each comparison is false, becomes 0 along with
    // negative values. The cap at 1 rules out amplification above PA_VOLUME_NORM: 1.7 is sent as
    // 1. A linear 0.125 becomes half of PA_VOLUME_NORM, the inverse of the conversion in the
    // collect functions.
    if (!(volume >= 0.0f)) {
        volume = 0.0f;
    }
    return pa_sw_volume_from_linear(double(std::min(volume, 1.0f)));
}

const AudioBackendError serverUnavailable{AudioBackendError::Kind::serverUnavailable,
                                          QStringLiteral("The sound server is not available")};

// `work(connection, name, found)` for the device that `query` finds, run under the lock of the
// connection's loop; a missing server or device gives its error instead.
template <typename Query, typename Work>
auto onDevice(const std::shared_ptr<Connection>& live, const QString& deviceName, Query query, Work work)
    -> decltype(work(*live, QByteArray(), query(*live, QByteArray()))) {
    if (!live) {
        return fail(serverUnavailable);
    }
    Connection::Lock lock(live->loop());
    const QByteArray name = deviceName.toUtf8();
    const auto found = query(*live, name);
    // Has to be tested before `work` runs: the source callbacks below call front() on vectors that
    // are empty when nothing was found.
    if (!found.found) {
        return fail(makeError(AudioBackendError::Kind::noSuchDevice, deviceName));
    }
    return work(*live, name, found);
}

// Starts an operation that reports success through signalSuccess and waits for it.
template <typename Start> bool awaitSuccess(Connection& live, Start start) {
    // Lives on this stack frame and is filled by the callback, so the wait must finish before it
    // goes. An operation that could not be started leaves success false. The caller holds the
    // lock.
    SuccessWait wait{&live};
    live.await(start(&wait));
    return wait.success;
}

// A record stream; its callbacks run on the main loop's thread with the loop's lock held.
class PulseRecordStream final : public RecordStream {
public:
    PulseRecordStream(std::shared_ptr<Connection> connection, RecordCallbacks callbacks)
        : connection_(std::move(connection)), callbacks_(std::move(callbacks)) {}

    ~PulseRecordStream() override { stop(); }

    Result<void, AudioBackendError> connect(const QString& sourceName, const RecordStreamRequest& request,
                                            const AudioSourceInfo& source) {
        Connection::Lock lock(connection_->loop());
        pa_sample_spec spec{};
        // A stream stays on the device it was opened for: when that device goes, the stream ends
        // rather than moving to another device behind the user's back.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        // An explicit sample type must be met exactly or the call fails; without one the source's
        // own format is used. Rate and channel count fall back to the source's in the same way.
        if (request.sampleType) {
            const auto format = toPulse(*request.sampleType);
            if (!format) {
                return fail(makeError(AudioBackendError::Kind::operationFailed,
                                      QStringLiteral("The sound server has no 64-bit float samples")));
            }
            spec.format = *format;
        } else {
            spec.format = readableFormat(pa_sample_format_t(sampleFormatOf(source)));
        }
        spec.rate = uint32_t(request.sampleRate.value_or(source.format.sampleRate));
        spec.channels = uint8_t(request.channels.value_or(source.format.channels));
        if (!pa_sample_spec_valid(&spec)) {
            return fail(
                makeError(AudioBackendError::Kind::operationFailed, QStringLiteral("Invalid sample format")));
        }
        stream_ = pa_stream_new(connection_->context(), "parlavinetto recording", &spec, nullptr);
        if (!stream_) {
            return fail(makeError(AudioBackendError::Kind::streamFailed, connection_->lastError()));
        }
        pa_stream_set_state_callback(stream_, &PulseRecordStream::onState, this);
        pa_stream_set_read_callback(stream_, &PulseRecordStream::onRead, this);
        // About 20 ms per delivery.
        pa_buffer_attr attributes{};
        // The largest value leaves the buffer limit to the server. fragsize sets the delivery
        // size: for mono float32 at 48000 Hz, 20 ms are 960 frames of 4 bytes, or 3840 bytes. With
        // ADJUST_LATENCY the server also tunes the device's latency towards it.
        attributes.maxlength = uint32_t(-1);
        attributes.fragsize = uint32_t(pa_usec_to_bytes(20'000, &spec));
        const QByteArray name = sourceName.toUtf8();
        if (pa_stream_connect_record(stream_, name.constData(), &attributes, flags) < 0) {
            return fail(makeError(AudioBackendError::Kind::streamFailed, connection_->lastError()));
        }
        // onState signals each state change, which wakes this wait. While ready_ is false onState
        // reports no failure, so an error during opening reaches the caller once, as the return
        // value.
        for (;;) {
            const auto state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) {
                break;
            }
            if (!PA_STREAM_IS_GOOD(state)) {
                // Read before the calls below can change the context's error. The callbacks are
                // removed before the reference is dropped, and the null pointer makes the later
                // stop() do nothing.
                const QString reason = connection_->lastError();
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_set_read_callback(stream_, nullptr, nullptr);
                pa_stream_unref(stream_);
                stream_ = nullptr;
                return fail(makeError(AudioBackendError::Kind::noSuchDevice, reason));
            }
            pa_threaded_mainloop_wait(connection_->loop());
        }
        // Taken from the stream rather than the request, because onRead labels each chunk with it.
        format_ = fromPulse(*pa_stream_get_sample_spec(stream_));
        ready_ = true;
        return {};
    }

    AudioStreamFormat format() const override { return format_; }

    void stop() override {
        if (!stream_) {
            return;
        }
        // May be called from a callback, where the lock is already held and taking it again is not
        // allowed; from other threads it has to be taken. A second call, such as the destructor's,
        // ends at the null check above.
        const bool inLoopThread = pa_threaded_mainloop_in_thread(connection_->loop());
        if (!inLoopThread) {
            pa_threaded_mainloop_lock(connection_->loop());
        }
        // Removed before disconnecting: the stream's change to TERMINATED would otherwise reach
        // onState with ready_ still set and be reported as a failure.
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        if (!inLoopThread) {
            pa_threaded_mainloop_unlock(connection_->loop());
        }
    }

private:
    static int sampleFormatOf(const AudioSourceInfo& source) {
        switch (source.format.sampleType) {
        case AudioSampleType::int16:
            return PA_SAMPLE_S16LE;
        case AudioSampleType::int32:
            return PA_SAMPLE_S32LE;
        default:
            return PA_SAMPLE_FLOAT32LE;
        }
    }

    static void onState(pa_stream* stream, void* userdata) {
        auto* self = static_cast<PulseRecordStream*>(userdata);
        const auto state = pa_stream_get_state(stream);
        // Clearing ready_ first limits the report to one per stream. The context's state decides
        // the kind: with the server still connected, the device is taken to be what went away.
        if (self->ready_ && (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)) {
            self->ready_ = false;
            if (self->callbacks_.onFailure) {
                const bool serverGone = self->connection_->serverGone();
                self->callbacks_.onFailure(makeError(
                    serverGone ? AudioBackendError::Kind::serverUnavailable
                               : AudioBackendError::Kind::noSuchDevice,
                    serverGone
                        ? QStringLiteral("The sound server went away: %1").arg(self->connection_->lastError())
                        : QStringLiteral("The recording stream ended: %1")
                              .arg(self->connection_->lastError())));
            }
        }
        pa_threaded_mainloop_signal(self->connection_->loop(), 0);
    }

    static void onRead(pa_stream* stream, size_t, void* userdata) {
        auto* self = static_cast<PulseRecordStream*>(userdata);
        // The byte count passed in is ignored; fragments are taken until peek reports an empty
        // buffer, so a backlog is delivered in one go.
        for (;;) {
            const void* data = nullptr;
            size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            // Null data with a non-zero size is a hole in the recording. It brings no chunk but
            // still has to be dropped, or peek would return it again.
            if (data && self->callbacks_.onChunk) {
                AudioChunk chunk;
                chunk.format = self->format_;
                // Points into the stream's own buffer, which pa_stream_drop below gives back: a
                // receiver that needs the samples after onChunk has to copy them.
                chunk.data = data;
                chunk.byteCount = bytes;
                self->callbacks_.onChunk(chunk);
            }
            pa_stream_drop(stream);
        }
    }

    std::shared_ptr<Connection> connection_;
    RecordCallbacks callbacks_;
    pa_stream* stream_ = nullptr;
    AudioStreamFormat format_;
    bool ready_ = false;
};

} // namespace

PulseAudioBackend::PulseAudioBackend(QString server)
    : server_(std::move(server)), firstConnection_([this] { connection(); }) {}
PulseAudioBackend::~PulseAudioBackend() = default;

// Reuses the connection while its context is ready and otherwise makes a new one; a failed attempt
// leaves null behind, so the next call tries again. mutex_ is held throughout, so callers arriving
// meanwhile wait and share the result. Call it before taking the loop's lock, as the methods below
// do: it takes mutex_ first and then, in alive(), the loop's lock, and the reverse order could
// deadlock.
std::shared_ptr<PulseAudioBackend::Connection> PulseAudioBackend::connection() {
    std::lock_guard lock(mutex_);
    if (!connection_ || !connection_->alive()) {
        connection_ = Connection::connect(server_, refusal_);
    }
    return connection_;
}

std::optional<AudioBackendError> PulseAudioBackend::recordingRefusal() {
    if (connection()) {
        return std::nullopt;
    }
    // connection() has released mutex_ by now; refusal_ is written under it, so it is read under
    // it too.
    std::lock_guard lock(mutex_);
    return refusal_;
}

Result<std::vector<AudioSourceInfo>, AudioBackendError> PulseAudioBackend::inputSources() {
    auto live = connection();
    if (!live) {
        return fail(serverUnavailable);
    }
    Connection::Lock lock(live->loop());
    SourceQuery query{live.get(), {}, {}, {}, {}, false};
    live->await(pa_context_get_source_info_list(live->context(), &collectSource, &query));
    std::vector<AudioSourceInfo> inputs;
    for (size_t i = 0; i < query.sources.size(); ++i) {
        // Monitor sources carry what a sink plays, not an input. With no other source the result
        // is an empty list, not an error.
        if (!query.monitors[i]) {
            inputs.push_back(query.sources[i]);
        }
    }
    return inputs;
}

std::optional<QString> PulseAudioBackend::defaultSourceName() {
    return readServerNames(connection()).defaultSource;
}

std::optional<QString> PulseAudioBackend::defaultSinkName() {
    return readServerNames(connection()).defaultSink;
}

std::optional<QString> PulseAudioBackend::defaultSinkMonitorName() {
    // Asked for before the lock below is taken, since it takes the lock itself.
    const auto sink = defaultSinkName();
    auto live = connection();
    if (!sink || !live) {
        return std::nullopt;
    }
    Connection::Lock lock(live->loop());
    const QByteArray name = sink->toUtf8();
    const SinkQuery query = querySink(*live, name);
    // A sink can vanish between the two queries, and one without a monitor gives an empty name;
    // both end as "none".
    if (!query.found || query.monitorName.isEmpty()) {
        return std::nullopt;
    }
    return query.monitorName;
}

Result<std::unique_ptr<RecordStream>, AudioBackendError>
PulseAudioBackend::openRecordStream(const QString& sourceName, const RecordStreamRequest& request,
                                    RecordCallbacks callbacks) {
    auto live = connection();
    if (!live) {
        return fail(serverUnavailable);
    }
    SourceQuery query{live.get(), {}, {}, {}, {}, false};
    {
        Connection::Lock lock(live->loop());
        query = querySource(*live, sourceName.toUtf8());
    }
    if (!query.found) {
        return fail(makeError(AudioBackendError::Kind::noSuchDevice,
                              QStringLiteral("No audio source named \"%1\"").arg(sourceName)));
    }
    auto stream = std::make_unique<PulseRecordStream>(live, std::move(callbacks));
    auto connected = stream->connect(sourceName, request, query.sources.front());
    // Returning destroys the stream, whose destructor calls stop() and so releases a libpulse
    // stream that was created but not connected. connect() has given up the lock by then.
    if (!connected) {
        return fail(connected.error());
    }
    return std::unique_ptr<RecordStream>(std::move(stream));
}

Result<float, AudioBackendError> PulseAudioBackend::sourceVolume(const QString& sourceName) {
    return onDevice(
        connection(), sourceName, &querySource,
        [](Connection&, const QByteArray&, const SourceQuery& query) -> Result<float, AudioBackendError> {
            return query.volumes.front();
        });
}

Result<void, AudioBackendError> PulseAudioBackend::setSourceVolume(const QString& sourceName, float volume) {
    return onDevice(
        connection(), sourceName, &querySource,
        [volume](Connection& live, const QByteArray& name,
                 const SourceQuery& query) -> Result<void, AudioBackendError> {
            pa_cvolume levels;
            // Sets each channel to the same level, which evens out a left-right balance. The
            // channel count comes from the source just queried.
            pa_cvolume_set(&levels, uint8_t(query.sources.front().format.channels), toPulseVolume(volume));
            if (!awaitSuccess(live, [&](SuccessWait* wait) {
                    return pa_context_set_source_volume_by_name(live.context(), name.constData(), &levels,
                                                                &signalSuccess, wait);
                })) {
                return fail(makeError(AudioBackendError::Kind::operationFailed, live.lastError()));
            }
            return {};
        });
}

Result<float, AudioBackendError> PulseAudioBackend::sinkVolume(const QString& sinkName) {
    return onDevice(connection(), sinkName, &querySink,
                    [](Connection&, const QByteArray&,
                       const SinkQuery& query) -> Result<float, AudioBackendError> { return query.volume; });
}

Result<void, AudioBackendError> PulseAudioBackend::setSinkVolume(const QString& sinkName, float volume) {
    return onDevice(connection(), sinkName, &querySink,
                    [volume](Connection& live, const QByteArray& name,
                             const SinkQuery& query) -> Result<void, AudioBackendError> {
                        pa_cvolume levels;
                        pa_cvolume_set(&levels, query.channels, toPulseVolume(volume));
                        if (!awaitSuccess(live, [&](SuccessWait* wait) {
                                return pa_context_set_sink_volume_by_name(live.context(), name.constData(),
                                                                          &levels, &signalSuccess, wait);
                            })) {
                            return fail(
                                makeError(AudioBackendError::Kind::operationFailed, live.lastError()));
                        }
                        return {};
                    });
}

Result<bool, AudioBackendError> PulseAudioBackend::sinkMuted(const QString& sinkName) {
    return onDevice(connection(), sinkName, &querySink,
                    [](Connection&, const QByteArray&,
                       const SinkQuery& query) -> Result<bool, AudioBackendError> { return query.muted; });
}

Result<void, AudioBackendError> PulseAudioBackend::setSinkMuted(const QString& sinkName, bool muted) {
    auto live = connection();
    if (!live) {
        return fail(serverUnavailable);
    }
    Connection::Lock lock(live->loop());
    const QByteArray name = sinkName.toUtf8();
    // Muting needs nothing of the sink's state, so the request goes out by name without a query
    // first; whatever makes it fail is returned as noSuchDevice.
    if (!awaitSuccess(*live, [&](SuccessWait* wait) {
            return pa_context_set_sink_mute_by_name(live->context(), name.constData(), muted ? 1 : 0,
                                                    &signalSuccess, wait);
        })) {
        return fail(makeError(AudioBackendError::Kind::noSuchDevice, sinkName));
    }
    return {};
}
