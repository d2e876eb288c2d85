// The OAuth connection in a real browser, for tests/test_oauth_browser.py: Debian's Chromium
// (never a downloaded browser), headless, driven by playwright-core. Opens the start address,
// waits for the authorization page, clicks its approve button, waits for the server's callback
// page, and when an account is named, clicks that account's button on it and waits for the page
// that follows. Saves a screenshot of the last page and prints one JSON document: the pages'
// addresses and texts, and the cookies the browser holds for the server (without their values).
//
//   node oauth_flow.mjs START_URL SCREENSHOT.png [ACCOUNT_BUTTON]

import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { chromium } from "playwright-core";

const kChromium = "/usr/bin/chromium";
const kStepTimeoutMs = 15000;
// Without the background-networking flags Chromium keeps calling out, and a closed network
// refuses those connections; --no-sandbox because tests may run as root.
const kFlags = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync"];

async function main() {
  const [start, screenshot, accountButton] = process.argv.slice(2);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quillmere-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: kChromium, headless: true, args: kFlags, timeout: kStepTimeoutMs,
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    page.setDefaultTimeout(kStepTimeoutMs);
    await page.goto(start);
    const authorizePage = { url: page.url(), title: await page.title() };
    const cookies = (await context.cookies()).map(({ value, ...rest }) => ({ ...rest, valueLength: value.length }));
    await Promise.all([page.waitForURL(/\/oauth\/callback\?/), page.getByRole("button", { name: "Yes, I'll allow access" }).click()]);
    const callbackURL = page.url();
    let choiceHeading = null;
    if (accountButton) {
      choiceHeading = await page.locator("h1").innerText();
      await Promise.all([page.waitForURL(/\/oauth\/account$/), page.getByRole("button", { name: accountButton }).click()]);
    }
    const heading = await page.locator("h1").innerText();
    const text = await page.locator("body").innerText();
    fs.mkdirSync(path.dirname(screenshot), { recursive: true });
    await page.screenshot({ path: screenshot });
    console.log(JSON.stringify({ authorizePage, cookies, callbackURL, choiceHeading, finalURL: page.url(), heading, text }));
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error("FAIL:", err?.stack ?? err);
  process.exitCode = 1;
});
