-- wrk script for bench/bench_mail_script.sh: posts the form body in BODY_FILE, each request
-- from one of 250 visitor addresses of this thread (10.250.T.1 to 10.250.T.250, passed to PHP
-- as REMOTE_ADDR by nginx), so that the hourly limit counts many visitors and none reaches it.
-- Counts the answers that do not say the mail was sent.
local threads = {}
local counter = 1

function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
  table.insert(threads, thread)
end

function init(args)
  local f = assert(io.open(os.getenv("BODY_FILE"), "rb"))
  wrk.method = "POST"
  wrk.body = f:read("*a")
  f:close()
  wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
  wrk.headers["Origin"] = "http://" .. wrk.host .. ":" .. wrk.port
  visitor = 0
  bad = 0
end

function request()
  visitor = visitor % 250 + 1
  wrk.headers["X-Visitor"] = "10.250." .. id .. "." .. visitor
  return wrk.format()
end

function response(status, headers, body)
  if status ~= 200 or not string.find(body, "sucesfully sent", 1, true) then
    bad = bad + 1
  end
end

function done(summary, latency, requests)
  local failed = 0
  for _, thread in ipairs(threads) do
    failed = failed + thread:get("bad")
  end
  io.write(string.format("RESULT requests=%d seconds=%.6f mean_us=%.1f p50_us=%d p99_us=%d failed=%d errors=%d\n",
    summary.requests, summary.duration / 1e6, latency.mean, latency:percentile(50),
    latency:percentile(99), failed,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.status +
    summary.errors.timeout))
end
